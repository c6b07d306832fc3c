// What every case gets: the SDK's modules, apps pointed at the backend through
// the SDK's emulator hooks, fresh accounts, plain REST calls, the backend's
// outbox of mails. Everything a case opens is closed after it.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
let sequence = 0;

export function makeContext({ sdkRequire, baseUrl, apiKey, projectId, bucket, backendProgram, dataDir, caseName }) {
  const url = new URL(baseUrl);
  const host = url.hostname;
  const port = Number(url.port);
  const apps = [];
  const cleanups = [];
  const firebase = (name) => sdkRequire(`firebase/${name}`);
  const { initializeApp, deleteApp } = firebase('app');

  const context = {
    assert,
    baseUrl,
    apiKey,
    projectId,
    bucket,
    caseName,
    firebase,

    // A name no other case uses: "prefix-<n>-<time>".
    unique(prefix = 'x') {
      return `${prefix}-${++sequence}-${Date.now().toString(36)}`;
    },

    // A new app of its own (its own signed-in user), with the given options
    // over the suite's.
    app(overrides = {}) {
      const app = initializeApp(
        {
          apiKey,
          projectId,
          storageBucket: bucket,
          databaseURL: `https://${projectId}-default-rtdb.firebaseio.com`,
          ...overrides,
        },
        context.unique('app'),
      );
      apps.push(app);
      return app;
    },

    auth(app) {
      const { getAuth, connectAuthEmulator } = firebase('auth');
      const auth = getAuth(app);
      connectAuthEmulator(auth, baseUrl, { disableWarnings: true });
      return auth;
    },

    storage(app) {
      const { getStorage, connectStorageEmulator } = firebase('storage');
      const storage = getStorage(app);
      connectStorageEmulator(storage, host, port);
      // A failing call fails the case within seconds instead of retrying for minutes.
      storage.maxOperationRetryTime = 3000;
      storage.maxUploadRetryTime = 3000;
      return storage;
    },

    database(app) {
      const { getDatabase, connectDatabaseEmulator } = firebase('database');
      const database = getDatabase(app);
      connectDatabaseEmulator(database, host, port);
      return database;
    },

    // A fresh account on an app of its own, signed in.
    async newUser({ displayName } = {}) {
      const { createUserWithEmailAndPassword, updateProfile } = firebase('auth');
      const app = context.app();
      const auth = context.auth(app);
      const email = `${context.unique('customer')}@example.com`;
      const password = 'secret-pass-1';
      const { user } = await createUserWithEmailAndPassword(auth, email, password);
      if (displayName !== undefined) await updateProfile(user, { displayName });
      return { app, auth, user, email, password };
    },

    // A plain REST call to the database: path "/ProfileData/uid" ("/" for the
    // root), JSON body.
    async rest(path, { method = 'GET', body, headers = {}, idToken, query = {} } = {}) {
      const target = new URL(`${baseUrl}${path}.json`);
      for (const [key, value] of Object.entries(query)) target.searchParams.set(key, value);
      if (idToken) target.searchParams.set('auth', idToken);
      const response = await fetch(target, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const text = await response.text();
      let json;
      try {
        json = text === '' ? undefined : JSON.parse(text);
      } catch {
        json = undefined;
      }
      return { status: response.status, headers: response.headers, text, json };
    },

    // The mails the backend sent to an address, oldest first.
    async mailsTo(address) {
      const { stdout } = await run(backendProgram, ['mail', '--data-dir', dataDir]);
      if (stdout.trim() === 'no mail') return [];
      return stdout
        .split(/^}$/m)
        .filter((part) => part.trim() !== '')
        .map((part) => JSON.parse(`${part}}`))
        .filter((mail) => mail.to === address);
    },

    // The oobCode of the last mail of a kind sent to an address.
    async lastCode(address, requestType) {
      const mails = (await context.mailsTo(address)).filter((mail) => mail.requestType === requestType);
      assert.ok(mails.length > 0, `no ${requestType} mail to ${address}`);
      const code = new URL(mails.at(-1).link).searchParams.get('oobCode');
      assert.ok(code, `the ${requestType} mail's link has no oobCode: ${mails.at(-1).link}`);
      return code;
    },

    // Awaits a promise that must fail with the SDK's error code.
    async rejectsWith(promise, code) {
      await assert.rejects(promise, (error) => {
        assert.equal(error?.code, code, `expected ${code}, got ${error?.code}: ${error?.message}`);
        return true;
      });
    },

    // Runs fn when the case ends (before its apps are deleted).
    onClose(fn) {
      cleanups.push(fn);
    },

    async close() {
      for (const fn of cleanups.splice(0).reverse()) await fn();
      for (const app of apps.splice(0)) await deleteApp(app).catch(() => {});
    },
  };
  return context;
}
