// The accounts service with email-enumeration protection on: nothing it
// answers tells whether an address has an account.

export const backendSettings = { emailEnumerationProtection: true };

export const cases = [
  {
    name: 'a wrong password and an unknown address get the same refusal',
    async run(t) {
      const { signInWithEmailAndPassword } = t.firebase('auth');
      const { email } = await t.newUser();
      const auth = t.auth(t.app());
      await t.rejectsWith(signInWithEmailAndPassword(auth, email, 'not-the-password'), 'auth/invalid-credential');
      await t.rejectsWith(
        signInWithEmailAndPassword(auth, `${t.unique('nobody')}@example.com`, 'secret-pass-1'),
        'auth/invalid-credential',
      );
      t.assert.equal(auth.currentUser, null);
    },
  },
  {
    name: 'the right password still signs in',
    async run(t) {
      const { signInWithEmailAndPassword } = t.firebase('auth');
      const { user, email, password } = await t.newUser();
      const signedIn = await signInWithEmailAndPassword(t.auth(t.app()), email, password);
      t.assert.equal(signedIn.user.uid, user.uid);
    },
  },
  {
    name: 'a reset for an unknown address is answered as one for a known address, and mails nobody',
    async run(t) {
      const { sendPasswordResetEmail } = t.firebase('auth');
      const { email } = await t.newUser();
      const auth = t.auth(t.app());
      const unknown = `${t.unique('nobody')}@example.com`;
      await sendPasswordResetEmail(auth, unknown);
      await sendPasswordResetEmail(auth, email);
      t.assert.deepEqual(await t.mailsTo(unknown), []);
      t.assert.equal((await t.mailsTo(email)).length, 1);

      const reply = async (address) => {
        const response = await fetch(`${t.baseUrl}/identitytoolkit.googleapis.com/v1/accounts:sendOobCode?key=${t.apiKey}`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ requestType: 'PASSWORD_RESET', email: address }),
        });
        return { status: response.status, body: await response.json() };
      };
      const known = await reply(email);
      const other = await reply(unknown);
      t.assert.equal(other.status, known.status);
      t.assert.deepEqual(Object.keys(other.body).sort(), Object.keys(known.body).sort());
      t.assert.equal(other.body.email, unknown);
    },
  },
  {
    name: 'the sign-in methods of an address are not told',
    async run(t) {
      const { fetchSignInMethodsForEmail } = t.firebase('auth');
      const { email } = await t.newUser();
      t.assert.deepEqual(await fetchSignInMethodsForEmail(t.auth(t.app()), email), []);
    },
  },
];
