// The accounts service as the SDK's auth module uses it.

export const cases = [
  {
    name: 'sign-up, sign-out and sign-in again report the same account',
    async run(t) {
      const { signOut, signInWithEmailAndPassword, onAuthStateChanged } = t.firebase('auth');
      const { auth, user, email, password } = await t.newUser();
      t.assert.equal(user.email, email);
      t.assert.equal(user.emailVerified, false);
      t.assert.match(user.uid, /^\S{10,}$/);
      const seen = [];
      const stop = onAuthStateChanged(auth, (current) => seen.push(current?.uid ?? null));
      await signOut(auth);
      t.assert.equal(auth.currentUser, null);
      const again = await signInWithEmailAndPassword(auth, email.toUpperCase(), password);
      stop();
      t.assert.equal(again.user.uid, user.uid);
      t.assert.deepEqual(seen, [user.uid, null, user.uid]);
    },
  },
  {
    name: 'sign-up and sign-in refusals carry the SDK error codes',
    async run(t) {
      const { createUserWithEmailAndPassword, signInWithEmailAndPassword } = t.firebase('auth');
      const { email } = await t.newUser();
      const auth = t.auth(t.app());
      const table = [
        [() => createUserWithEmailAndPassword(auth, email, 'another-pass'), 'auth/email-already-in-use'],
        [() => createUserWithEmailAndPassword(auth, `${t.unique('weak')}@example.com`, '12345'), 'auth/weak-password'],
        [() => createUserWithEmailAndPassword(auth, 'no-at-sign.example.com', 'secret-pass-1'), 'auth/invalid-email'],
        [() => signInWithEmailAndPassword(auth, email, 'not-the-password'), 'auth/wrong-password'],
        [() => signInWithEmailAndPassword(auth, `${t.unique('nobody')}@example.com`, 'secret-pass-1'), 'auth/user-not-found'],
        [() => signInWithEmailAndPassword(auth, email, ''), 'auth/missing-password'],
      ];
      for (const [call, code] of table) await t.rejectsWith(call(), code);
      t.assert.equal(auth.currentUser, null);
    },
  },
  {
    name: 'an API key of the wrong value is refused as the hosted service refuses it',
    async run(t) {
      const { createUserWithEmailAndPassword, signInWithEmailAndPassword } = t.firebase('auth');
      const { email, password } = await t.newUser();
      const auth = t.auth(t.app({ apiKey: 'not-this-projects-key' }));
      const code = 'auth/api-key-not-valid.-please-pass-a-valid-api-key.';
      await t.rejectsWith(signInWithEmailAndPassword(auth, email, password), code);
      await t.rejectsWith(createUserWithEmailAndPassword(auth, `${t.unique('key')}@example.com`, password), code);
    },
  },
  {
    name: 'a refreshed ID token is new and still opens the account',
    async run(t) {
      const { getIdToken, getIdTokenResult } = t.firebase('auth');
      const { user } = await t.newUser();
      const first = await getIdToken(user);
      // Tokens carry whole seconds: wait for the next one so the new token differs.
      await new Promise((resolve) => setTimeout(resolve, 1100));
      const second = await getIdToken(user, true);
      t.assert.notEqual(second, first);
      const claims = (await getIdTokenResult(user)).claims;
      t.assert.equal(claims.user_id ?? claims.sub, user.uid);
      const read = await t.rest(`/ProfileData/${user.uid}`, { idToken: second });
      t.assert.equal(read.status, 200, read.text);
    },
  },
  {
    name: 'profile update sets, reload reads back, and null clears name and photo',
    async run(t) {
      const { updateProfile, reload } = t.firebase('auth');
      const { user } = await t.newUser();
      await updateProfile(user, { displayName: 'Sari Dewi', photoURL: 'https://example.com/sari.png' });
      await reload(user);
      t.assert.equal(user.displayName, 'Sari Dewi');
      t.assert.equal(user.photoURL, 'https://example.com/sari.png');

      await updateProfile(user, { displayName: null, photoURL: null });
      t.assert.equal(user.displayName, null);
      t.assert.equal(user.photoURL, null);
      await reload(user);
      t.assert.equal(user.displayName, null, 'the stored name was not cleared');
      t.assert.equal(user.photoURL, null, 'the stored photo was not cleared');

      await updateProfile(user, { displayName: 'Only Name' });
      await updateProfile(user, { photoURL: 'https://example.com/p.png' });
      await reload(user);
      t.assert.equal(user.displayName, 'Only Name', 'a photo-only update kept the name');
    },
  },
  {
    name: 'a changed password signs in and the old one no longer does',
    async run(t) {
      const { updatePassword, signInWithEmailAndPassword } = t.firebase('auth');
      const { user, email, password } = await t.newUser();
      await updatePassword(user, 'changed-pass-2');
      const other = t.auth(t.app());
      await t.rejectsWith(signInWithEmailAndPassword(other, email, password), 'auth/wrong-password');
      const signedIn = await signInWithEmailAndPassword(other, email, 'changed-pass-2');
      t.assert.equal(signedIn.user.uid, user.uid);
      await t.rejectsWith(updatePassword(user, '123'), 'auth/weak-password');
    },
  },
  {
    name: 'a password reset mail carries a code that sets a new password once',
    async run(t) {
      const { sendPasswordResetEmail, verifyPasswordResetCode, confirmPasswordReset, signInWithEmailAndPassword } =
        t.firebase('auth');
      const { email } = await t.newUser();
      const auth = t.auth(t.app());
      await sendPasswordResetEmail(auth, email);
      const code = await t.lastCode(email, 'PASSWORD_RESET');
      t.assert.equal(await verifyPasswordResetCode(auth, code), email);
      await confirmPasswordReset(auth, code, 'after-reset-3');
      const signedIn = await signInWithEmailAndPassword(auth, email, 'after-reset-3');
      t.assert.equal(signedIn.user.email, email);
      await t.rejectsWith(confirmPasswordReset(auth, code, 'second-use-4'), 'auth/invalid-action-code');
      await t.rejectsWith(sendPasswordResetEmail(auth, `${t.unique('nobody')}@example.com`), 'auth/user-not-found');
    },
  },
  {
    name: 'a verification mail verifies the address',
    async run(t) {
      const { sendEmailVerification, applyActionCode, reload } = t.firebase('auth');
      const { auth, user, email } = await t.newUser();
      await sendEmailVerification(user);
      const code = await t.lastCode(email, 'VERIFY_EMAIL');
      await applyActionCode(auth, code);
      await reload(user);
      t.assert.equal(user.emailVerified, true);
      await t.rejectsWith(applyActionCode(auth, 'made-up-code'), 'auth/invalid-action-code');
    },
  },
  {
    name: 'a deleted account is gone for sign-in and its tokens',
    async run(t) {
      const { deleteUser, signInWithEmailAndPassword, getIdToken } = t.firebase('auth');
      const { auth, user, email, password } = await t.newUser();
      const token = await getIdToken(user);
      await deleteUser(user);
      t.assert.equal(auth.currentUser, null);
      await t.rejectsWith(signInWithEmailAndPassword(t.auth(t.app()), email, password), 'auth/user-not-found');
      const read = await t.rest(`/ProfileData/${user.uid}`, { idToken: token });
      t.assert.equal(read.status, 401, read.text);
    },
  },
  {
    name: 'a signed-in customer re-authenticates and changes the address at once',
    async run(t) {
      const { EmailAuthProvider, reauthenticateWithCredential, updateEmail, signInWithEmailAndPassword } =
        t.firebase('auth');
      const { user, email, password } = await t.newUser();
      await reauthenticateWithCredential(user, EmailAuthProvider.credential(email, password));
      await t.rejectsWith(
        reauthenticateWithCredential(user, EmailAuthProvider.credential(email, 'not-the-password')),
        'auth/wrong-password',
      );
      const changed = `${t.unique('moved')}@example.com`;
      await updateEmail(user, changed);
      t.assert.equal(user.email, changed);
      const other = t.auth(t.app());
      await t.rejectsWith(signInWithEmailAndPassword(other, email, password), 'auth/user-not-found');
      t.assert.equal((await signInWithEmailAndPassword(other, changed, password)).user.uid, user.uid);
    },
  },
  {
    name: 'an address change verified through the mail to the new address',
    async run(t) {
      const { verifyBeforeUpdateEmail, applyActionCode, signInWithEmailAndPassword } = t.firebase('auth');
      const { user, email, password } = await t.newUser();
      const taken = (await t.newUser()).email;
      await t.rejectsWith(verifyBeforeUpdateEmail(user, taken), 'auth/email-already-in-use');
      const changed = `${t.unique('verified')}@example.com`;
      await verifyBeforeUpdateEmail(user, changed);
      const other = t.auth(t.app());
      t.assert.equal((await signInWithEmailAndPassword(other, email, password)).user.uid, user.uid,
        'the old address holds until the new one is confirmed');
      await applyActionCode(other, await t.lastCode(changed, 'VERIFY_AND_CHANGE_EMAIL'));
      const signedIn = await signInWithEmailAndPassword(t.auth(t.app()), changed, password);
      t.assert.equal(signedIn.user.uid, user.uid);
      t.assert.equal(signedIn.user.emailVerified, true);
      await t.rejectsWith(signInWithEmailAndPassword(t.auth(t.app()), email, password), 'auth/user-not-found');
    },
  },
  {
    name: 'the sign-in methods of an address',
    async run(t) {
      const { fetchSignInMethodsForEmail } = t.firebase('auth');
      const { email } = await t.newUser();
      const auth = t.auth(t.app());
      t.assert.deepEqual(await fetchSignInMethodsForEmail(auth, email), ['password']);
      t.assert.deepEqual(await fetchSignInMethodsForEmail(auth, `${t.unique('nobody')}@example.com`), []);
    },
  },
  {
    name: 'anonymous and custom-token sign-in are refused as by a project that has them off',
    async run(t) {
      const { signInAnonymously, signInWithCustomToken } = t.firebase('auth');
      const auth = t.auth(t.app());
      await t.rejectsWith(signInAnonymously(auth), 'auth/admin-restricted-operation');
      await t.rejectsWith(signInWithCustomToken(auth, 'a.b.c'), 'auth/operation-not-allowed');
      t.assert.equal(auth.currentUser, null);
    },
  },
  {
    name: "a password change or deletion ends the account's other sessions",
    async run(t) {
      const { signInWithEmailAndPassword, updatePassword, deleteUser, getIdToken } = t.firebase('auth');
      const { user, email, password } = await t.newUser();
      const elsewhere = t.auth(t.app());
      const other = (await signInWithEmailAndPassword(elsewhere, email, password)).user;
      // Sessions end for tokens issued before the change, counted in whole seconds.
      await new Promise((resolve) => setTimeout(resolve, 1100));
      await updatePassword(user, 'changed-pass-9');
      await t.rejectsWith(getIdToken(other, true), 'auth/user-token-expired');
      t.assert.equal(elsewhere.currentUser, null, 'the SDK signs the ended session out');
      t.assert.ok(await getIdToken(user, true), 'the session that changed it goes on');

      const again = t.auth(t.app());
      const second = (await signInWithEmailAndPassword(again, email, 'changed-pass-9')).user;
      await deleteUser(user);
      await t.rejectsWith(getIdToken(second, true), 'auth/user-token-expired');
      t.assert.equal(again.currentUser, null);
    },
  },
  {
    name: "the password policy tells the SDK's validatePassword the length rule",
    async run(t) {
      const { validatePassword, createUserWithEmailAndPassword } = t.firebase('auth');
      const auth = t.auth(t.app());
      const short = await validatePassword(auth, 'abcde');
      t.assert.equal(short.isValid, false);
      t.assert.equal(short.meetsMinPasswordLength, false);
      t.assert.equal(short.passwordPolicy.customStrengthOptions.minPasswordLength, 6);
      t.assert.equal((await validatePassword(auth, 'abcdef')).isValid, true);
      await t.rejectsWith(createUserWithEmailAndPassword(auth, `${t.unique('short')}@example.com`, 'abcde'), 'auth/weak-password');
    },
  },
  {
    name: 'sign-in by mailed link is refused as by a project that has it off',
    async run(t) {
      const { sendSignInLinkToEmail } = t.firebase('auth');
      const { email } = await t.newUser();
      const settings = { url: 'http://localhost/signed-in', handleCodeInApp: true };
      await t.rejectsWith(sendSignInLinkToEmail(t.auth(t.app()), email, settings), 'auth/operation-not-allowed');
      t.assert.deepEqual(await t.mailsTo(email).then((mails) => mails.map((mail) => mail.requestType)), []);
    },
  },
  {
    name: 'unlinking the password leaves an account it no longer opens',
    async run(t) {
      const { unlink, reload, signInWithEmailAndPassword } = t.firebase('auth');
      const { user, email, password } = await t.newUser();
      await unlink(user, 'password');
      t.assert.deepEqual(user.providerData, []);
      await reload(user);
      t.assert.deepEqual(user.providerData, [], 'the stored account has no password any more');
      await t.rejectsWith(signInWithEmailAndPassword(t.auth(t.app()), email, password), 'auth/wrong-password');
    },
  },
];
