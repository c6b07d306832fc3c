// Runs the platform's official JavaScript SDK against a local backend it
// starts: one group of cases (a file in cases/) per run.
//
//   node tests/sdk/run.mjs --backend build/test/cmd/dunmarel-backend --modules DIR accounts
//   node tests/sdk/run.mjs ... accounts "profile"      # only the cases whose name holds "profile"
//   node tests/sdk/run.mjs ... --list accounts
//
// DIR holds node_modules with the pinned SDK (scripts/setup installs it; see
// tests/sdk/README.md). Prints one line per case and closes with
// "GROUP: N passed, N failed"; exits 1 when a case failed.

import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import { makeContext } from './lib/context.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const caseTimeoutMs = 30_000;
const run = promisify(execFile);

function parseArguments(argv) {
  const options = { backend: '', modules: '', list: false, group: '', filter: '' };
  const rest = [];
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--backend') options.backend = argv[++i] ?? '';
    else if (arg === '--modules') options.modules = argv[++i] ?? '';
    else if (arg === '--list') options.list = true;
    else rest.push(arg);
  }
  [options.group = '', options.filter = ''] = rest;
  return options;
}

function usage(message) {
  console.error(`${message}\nusage: node run.mjs --backend PROGRAM --modules DIR [--list] GROUP [NAME-PART]`);
  process.exit(2);
}

// Starts `dunmarel-backend serve` on a free port in a fresh data folder, with
// its default settings unless a settings file is named, and resolves once it
// listens.
function startBackend(program, dataDir, settingsFile) {
  const settings = settingsFile ? ['--settings', settingsFile] : [];
  return new Promise((resolve, reject) => {
    const child = spawn(program, ['serve', '--data-dir', dataDir, '--port', '0', ...settings], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let output = '';
    let errors = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`the backend did not start within 30 s:\n${errors}`));
    }, 30_000);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = output.match(/listening on (http:\/\/\S+)/);
      if (match) {
        clearTimeout(timer);
        resolve({ child, baseUrl: match[1], log: () => errors });
      }
    });
    child.stderr.on('data', (chunk) => { errors += chunk; });
    child.on('error', (error) => { clearTimeout(timer); reject(error); });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`the backend exited (${code}) before it listened:\n${errors}`));
    });
  });
}

function stopBackend(child) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) return resolve();
    const timer = setTimeout(() => child.kill('SIGKILL'), 10_000);
    child.removeAllListeners('exit');
    child.on('exit', () => { clearTimeout(timer); resolve(); });
    child.kill('SIGTERM');
  });
}

function withTimeout(promise, ms) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no answer within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (!options.group) usage('name a group of cases (a file in cases/ without .mjs)');
  const caseFile = path.join(here, 'cases', `${options.group}.mjs`);
  if (!existsSync(caseFile)) usage(`no group ${options.group}: ${caseFile} does not exist`);
  // A group may name backend settings of its own ("backendSettings").
  const { cases, backendSettings } = await import(pathToFileURL(caseFile));
  const chosen = cases.filter((c) => c.name.includes(options.filter));
  if (options.list) {
    for (const c of chosen) console.log(c.name);
    return 0;
  }
  if (!options.backend) usage('--backend names the dunmarel-backend program');
  if (!options.modules) usage('--modules names the folder that holds node_modules');
  if (chosen.length === 0) usage(`no case of ${options.group} has "${options.filter}" in its name`);

  const sdkRequire = createRequire(path.join(path.resolve(options.modules), 'package.json'));
  const dataDir = mkdtempSync(path.join(tmpdir(), 'dunmarel-sdk-'));
  const backendDir = path.join(dataDir, 'backend');
  let settingsFile = '';
  if (backendSettings) {
    settingsFile = path.join(dataDir, 'settings.json');
    writeFileSync(settingsFile, JSON.stringify(backendSettings));
  }
  const backend = await startBackend(options.backend, backendDir, settingsFile);

  let passed = 0;
  let failed = 0;
  // A stray rejection belongs to the case that runs: it fails that case's group.
  process.on('unhandledRejection', (error) => {
    ++failed;
    console.log(`FAILED  ${options.group}: a promise rejected outside its case\n        ${error?.stack ?? error}`);
  });
  try {
    // The project, key and bucket a developer would copy from `client-config`.
    const { stdout } = await run(options.backend, ['client-config', '--data-dir', backendDir, '--url', backend.baseUrl]);
    const project = JSON.parse(stdout).Firebase;
    for (const c of chosen) {
      const context = makeContext({
        sdkRequire,
        baseUrl: backend.baseUrl,
        apiKey: project.apiKey,
        projectId: project.projectId,
        bucket: project.storageBucket,
        backendProgram: options.backend,
        dataDir: backendDir,
        caseName: c.name,
      });
      try {
        await withTimeout(c.run(context), c.timeoutMs ?? caseTimeoutMs);
        ++passed;
        console.log(`ok      ${options.group}: ${c.name}`);
      } catch (error) {
        ++failed;
        console.log(`FAILED  ${options.group}: ${c.name}\n        ${String(error?.stack ?? error).replaceAll('\n', '\n        ')}`);
      } finally {
        await context.close();
      }
    }
  } finally {
    await stopBackend(backend.child);
    if (failed > 0) console.log(`backend log:\n${backend.log()}`);
    rmSync(dataDir, { recursive: true, force: true });
  }
  console.log(`${options.group}: ${passed} passed, ${failed} failed`);
  return failed === 0 ? 0 : 1;
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(`sdk suite: ${error?.stack ?? error}`);
    process.exit(1);
  },
);
