// The database SDK's own client (getDatabase, ref, set, onValue, ...), which
// speaks the database's socket protocol. A customer's free-form node is
// ProfileData/<uid>; the other cases use the shop's own record shapes under
// its access rules.

import { cart, order } from '../lib/records.mjs';

// A signed-in customer with the database client of their own app.
async function customer(t) {
  const account = await t.newUser();
  const db = t.database(account.app);
  const uid = account.user.uid;
  return { ...account, uid, db, mine: (relative = '') => `ProfileData/${uid}${relative}` };
}

// The same customer signed in on a second app (another device).
async function sameCustomerElsewhere(t, who) {
  const { signInWithEmailAndPassword } = t.firebase('auth');
  const app = t.app();
  await signInWithEmailAndPassword(t.auth(app), who.email, who.password);
  return { app, db: t.database(app) };
}

// Resolves once check(values) holds for the values a listener has seen.
function until(values, check, what, ms = 5000) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const poll = () => {
      if (check(values)) return resolve(values);
      if (Date.now() - started > ms) return reject(new Error(`${what}: saw only ${JSON.stringify(values)}`));
      setTimeout(poll, 10);
    };
    poll();
  });
}

// Waits for a listen to be refused; resolves with the error.
function cancelled(listen) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the listen was not cancelled')), 5000);
    listen((error) => {
      clearTimeout(timer);
      resolve(error);
    });
  });
}

export const cases = [
  {
    name: 'set, get, update, push and remove',
    async run(t) {
      const { ref, set, get, update, push, remove, child } = t.firebase('database');
      const me = await customer(t);
      const notes = ref(me.db, me.mine('/notes'));
      await set(notes, { a: 1, b: { c: 'x' }, list: ['p', 'q'] });
      t.assert.deepEqual((await get(notes)).val(), { a: 1, b: { c: 'x' }, list: ['p', 'q'] });

      await update(notes, { 'b/c': 'y', d: true, a: null });
      const first = push(child(notes, 'log'), 'first');
      const second = push(child(notes, 'log'), 'second');
      await Promise.all([first, second]);
      t.assert.ok(first.key < second.key, 'push ids sort in the order of the writes');

      // Read on another device, which holds nothing of it yet.
      const elsewhere = await sameCustomerElsewhere(t, me);
      t.assert.deepEqual((await get(ref(elsewhere.db, me.mine('/notes')))).val(), {
        b: { c: 'y' },
        d: true,
        list: ['p', 'q'],
        log: { [first.key]: 'first', [second.key]: 'second' },
      });
      await remove(notes);
      t.assert.equal((await get(ref(elsewhere.db, me.mine('/notes')))).exists(), false);
    },
  },
  {
    name: "onValue follows another device's writes",
    async run(t) {
      const { ref, set, update, onValue } = t.firebase('database');
      const me = await customer(t);
      const elsewhere = await sameCustomerElsewhere(t, me);
      const seen = [];
      const off = onValue(ref(me.db, me.mine('/status')), (snapshot) => seen.push(snapshot.val()));
      await until(seen, (v) => v.length === 1, 'the first value');
      t.assert.deepEqual(seen, [null]);
      await set(ref(elsewhere.db, me.mine('/status')), { state: 'packing' });
      await until(seen, (v) => v.length === 2, 'the set');
      await update(ref(elsewhere.db, me.mine('/status')), { state: 'sent', resi: 'JP123' });
      await until(seen, (v) => v.length === 3, 'the update');
      t.assert.deepEqual(seen, [null, { state: 'packing' }, { state: 'sent', resi: 'JP123' }]);
      off();
    },
  },
  {
    name: 'child events of a query follow its window',
    async run(t) {
      const { ref, set, remove, query, orderByChild, limitToFirst, onChildAdded, onChildChanged, onChildRemoved } =
        t.firebase('database');
      const me = await customer(t);
      const elsewhere = await sameCustomerElsewhere(t, me);
      await set(ref(me.db, me.mine('/scores')), { ana: { score: 30 }, budi: { score: 10 }, citra: { score: 20 } });

      const events = [];
      const lowest = query(ref(me.db, me.mine('/scores')), orderByChild('score'), limitToFirst(2));
      const offs = [
        onChildAdded(lowest, (s) => events.push(['added', s.key, s.val().score])),
        onChildChanged(lowest, (s) => events.push(['changed', s.key, s.val().score])),
        onChildRemoved(lowest, (s) => events.push(['removed', s.key])),
      ];
      await until(events, (e) => e.length === 2, 'the first two children');
      t.assert.deepEqual(events, [['added', 'budi', 10], ['added', 'citra', 20]]);

      const other = (key) => ref(elsewhere.db, me.mine(`/scores/${key}`));
      await set(other('dewi'), { score: 5 }); // enters, pushes citra out
      await until(events, (e) => e.length === 4, 'dewi coming in');
      t.assert.deepEqual(new Set(events.slice(2).map(String)), new Set([['removed', 'citra'], ['added', 'dewi', 5]].map(String)));
      await set(other('budi'), { score: 7 });
      await until(events, (e) => e.length === 5, 'budi changing');
      t.assert.deepEqual(events[4], ['changed', 'budi', 7]);
      await remove(other('dewi')); // leaves, citra comes back
      await until(events, (e) => e.length === 7, 'dewi leaving');
      t.assert.deepEqual(new Set(events.slice(5).map(String)), new Set([['removed', 'dewi'], ['added', 'citra', 20]].map(String)));
      for (const off of offs) off();
    },
  },
  {
    name: 'queries with bounds by key and by value read what they select',
    async run(t) {
      const q = t.firebase('database');
      const me = await customer(t);
      await q.set(q.ref(me.db, me.mine('/prices')), { a: 300, b: 100, c: 200, d: 200, e: 400 });
      const elsewhere = await sameCustomerElsewhere(t, me);
      const prices = q.ref(elsewhere.db, me.mine('/prices'));
      const table = [
        [[q.orderByValue(), q.startAt(200)], ['c', 'd', 'a', 'e']],
        [[q.orderByValue(), q.startAfter(200)], ['a', 'e']],
        [[q.orderByValue(), q.startAt(200, 'd')], ['d', 'a', 'e']],
        [[q.orderByValue(), q.endBefore(200)], ['b']],
        [[q.orderByValue(), q.equalTo(200)], ['c', 'd']],
        [[q.orderByValue(), q.limitToLast(2)], ['a', 'e']],
        [[q.orderByKey(), q.startAfter('b'), q.limitToFirst(2)], ['c', 'd']],
        [[q.orderByKey(), q.endAt('b')], ['a', 'b']],
      ];
      for (const [constraints, keys] of table) {
        const snapshot = await q.get(q.query(prices, ...constraints));
        const read = [];
        snapshot.forEach((s) => { read.push(s.key); });
        t.assert.deepEqual(read, keys, constraints.map((c) => c.type).join(', '));
      }
    },
  },
  {
    name: 'transactions from two devices add up',
    async run(t) {
      const { ref, get, runTransaction } = t.firebase('database');
      const me = await customer(t);
      const elsewhere = await sameCustomerElsewhere(t, me);
      const bump = (db) => runTransaction(ref(db, me.mine('/visits')), (n) => (n ?? 0) + 1);
      const results = await Promise.all([bump(me.db), bump(elsewhere.db), bump(me.db), bump(elsewhere.db), bump(me.db)]);
      t.assert.ok(results.every((r) => r.committed));
      t.assert.equal((await get(ref(elsewhere.db, me.mine('/visits')))).val(), 5);

      // A transaction that gives up writes nothing.
      const aborted = await runTransaction(ref(me.db, me.mine('/visits')), () => undefined);
      t.assert.equal(aborted.committed, false);
      t.assert.equal((await get(ref(elsewhere.db, me.mine('/visits')))).val(), 5);
    },
  },
  {
    name: 'server timestamps and increments resolve on the server',
    async run(t) {
      const { ref, set, get, update, serverTimestamp, increment } = t.firebase('database');
      const me = await customer(t);
      const before = Date.now();
      await set(ref(me.db, me.mine('/stamp')), { at: serverTimestamp(), count: 40 });
      await update(ref(me.db, me.mine('/stamp')), { count: increment(2), fresh: increment(3) });
      const elsewhere = await sameCustomerElsewhere(t, me);
      const stored = (await get(ref(elsewhere.db, me.mine('/stamp')))).val();
      t.assert.equal(typeof stored.at, 'number');
      t.assert.ok(stored.at >= before - 1000 && stored.at <= Date.now() + 1000, `a time near now: ${stored.at}`);
      t.assert.equal(stored.count, 42);
      t.assert.equal(stored.fresh, 3);
    },
  },
  {
    name: "on-disconnect writes are made when a device goes away, and can be cancelled",
    async run(t) {
      const { ref, set, onValue, onDisconnect, serverTimestamp, goOffline } = t.firebase('database');
      const me = await customer(t);
      const watcher = await sameCustomerElsewhere(t, me);
      const presence = ref(me.db, me.mine('/presence'));
      await set(presence, { online: true });
      await onDisconnect(ref(me.db, me.mine('/presence/online'))).set(false);
      await onDisconnect(ref(me.db, me.mine('/presence'))).update({ lastSeen: serverTimestamp() });
      const dropped = onDisconnect(ref(me.db, me.mine('/presence/note')));
      await dropped.set('never written');
      await dropped.cancel();

      const seen = [];
      const off = onValue(ref(watcher.db, me.mine('/presence')), (s) => seen.push(s.val()));
      await until(seen, (v) => v.length > 0 && v.at(-1)?.online === true, 'online');
      goOffline(me.db);
      await until(seen, (v) => v.at(-1)?.online === false && typeof v.at(-1)?.lastSeen === 'number', 'gone offline');
      t.assert.equal(seen.at(-1).note, undefined);
      off();
    },
  },
  {
    name: "another customer's node is refused to writes and listens",
    async run(t) {
      const { ref, set, get, onValue } = t.firebase('database');
      const me = await customer(t);
      const other = await customer(t);
      await set(ref(other.db, other.mine()), { secret: 1 });
      await t.rejectsWith(set(ref(me.db, other.mine('/x')), 1), 'PERMISSION_DENIED');
      await t.assert.rejects(get(ref(me.db, other.mine())), /permission/i);
      const error = await cancelled((onCancel) => onValue(ref(me.db, other.mine()), () => {}, onCancel));
      t.assert.equal(error.code, 'PERMISSION_DENIED');
      // Unchanged by the refused write.
      t.assert.deepEqual((await get(ref(other.db, other.mine()))).val(), { secret: 1 });
    },
  },
  {
    name: 'signing out ends the listens the customer alone may read',
    async run(t) {
      const { ref, set, onValue } = t.firebase('database');
      const { signOut } = t.firebase('auth');
      const me = await customer(t);
      await set(ref(me.db, me.mine('/name')), 'Ana');
      const values = [];
      const error = cancelled((onCancel) => onValue(ref(me.db, me.mine('/name')), (s) => values.push(s.val()), onCancel));
      await until(values, (v) => v.length === 1, 'the name');
      await signOut(me.auth);
      t.assert.equal((await error).code, 'PERMISSION_DENIED');
      await t.rejectsWith(set(ref(me.db, me.mine('/name')), 'Budi'), 'PERMISSION_DENIED');
    },
  },
  {
    name: "the shop's records: carts by their owner, orders only through the owner's query",
    async run(t) {
      const { ref, set, get, onValue, query, orderByChild, equalTo } = t.firebase('database');
      const owner = await customer(t);
      const other = await customer(t);
      const cartId = t.unique('cart');
      await set(ref(owner.db, `Cart/${cartId}`), cart(cartId, owner.uid));
      await t.rejectsWith(set(ref(other.db, `Cart/${cartId}`), cart(cartId, other.uid)), 'PERMISSION_DENIED');
      await t.rejectsWith(set(ref(owner.db, `Cart/${cartId}/Extra`), 1), 'PERMISSION_DENIED');
      const mine = await get(query(ref(owner.db, 'Cart'), orderByChild('UserId'), equalTo(owner.uid)));
      t.assert.deepEqual(mine.val(), { [cartId]: cart(cartId, owner.uid) });

      const orderId = t.unique('order');
      await set(ref(owner.db, `OrderData/${orderId}`), order(orderId, owner.uid));
      await t.rejectsWith(set(ref(owner.db, `OrderData/${orderId}/OrderStatus`), 3), 'PERMISSION_DENIED');
      const orders = [];
      const off = onValue(query(ref(owner.db, 'OrderData'), orderByChild('UserId'), equalTo(owner.uid)), (s) =>
        orders.push(s.val()),
      );
      await until(orders, (v) => v.length === 1, 'the own orders');
      t.assert.deepEqual(orders[0], { [orderId]: order(orderId, owner.uid) });
      // Everyone's orders, or someone else's, are not to be listened to.
      const all = await cancelled((onCancel) => onValue(ref(other.db, 'OrderData'), () => {}, onCancel));
      t.assert.equal(all.code, 'PERMISSION_DENIED');
      const theirs = await cancelled((onCancel) =>
        onValue(query(ref(other.db, 'OrderData'), orderByChild('UserId'), equalTo(owner.uid)), () => {}, onCancel),
      );
      t.assert.equal(theirs.code, 'PERMISSION_DENIED');
      off();
    },
  },
];
