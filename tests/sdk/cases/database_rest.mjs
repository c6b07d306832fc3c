// The realtime database's REST protocol, as SDK users and server tools speak
// it (the SDK's own database client speaks the socket protocol: see
// database.mjs). A customer's free-form node is ProfileData/<uid>; the other
// cases use the shop's own record shapes under its access rules.

import { cart, order } from '../lib/records.mjs';

async function customer(t) {
  const { getIdToken } = t.firebase('auth');
  const account = await t.newUser();
  const idToken = await getIdToken(account.user);
  const uid = account.user.uid;
  const call = (relative, options = {}) => t.rest(`/ProfileData/${uid}${relative}`, { idToken, ...options });
  return { ...account, uid, idToken, call };
}

// Reads an event stream until `until(events)` holds; events are {event, data}.
async function readStream(response, until, ms = 5000) {
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const events = [];
  let buffer = '';
  const deadline = Date.now() + ms;
  try {
    while (!until(events)) {
      if (Date.now() > deadline) throw new Error(`the stream gave only ${JSON.stringify(events)}`);
      const { value, done } = await reader.read();
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      let end;
      while ((end = buffer.indexOf('\n\n')) >= 0) {
        const frame = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const event = frame.match(/^event: (.*)$/m)?.[1];
        const data = frame.match(/^data: (.*)$/m)?.[1];
        if (event) events.push({ event, data: data === undefined ? undefined : JSON.parse(data) });
      }
    }
  } finally {
    await reader.cancel().catch(() => {});
  }
  return events;
}

export const cases = [
  {
    name: 'put, get, patch, post and delete answer as the REST reference says',
    async run(t) {
      const { call } = await customer(t);
      const put = await call('/notes', { method: 'PUT', body: { a: 1, b: { c: 'x' } } });
      t.assert.equal(put.status, 200);
      t.assert.deepEqual(put.json, { a: 1, b: { c: 'x' } });

      const patch = await call('/notes', { method: 'PATCH', body: { 'b/c': 'y', d: true, a: null } });
      t.assert.equal(patch.status, 200);
      t.assert.deepEqual(patch.json, { 'b/c': 'y', d: true, a: null });
      t.assert.deepEqual((await call('/notes')).json, { b: { c: 'y' }, d: true });

      const first = await call('/notes/log', { method: 'POST', body: 'first' });
      const second = await call('/notes/log', { method: 'POST', body: 'second' });
      t.assert.match(first.json.name, /^-[0-9A-Za-z_-]{19}$/);
      t.assert.ok(first.json.name < second.json.name, 'push ids sort in the order of the writes');
      t.assert.deepEqual((await call('/notes/log')).json, { [first.json.name]: 'first', [second.json.name]: 'second' });

      const silent = await call('/notes/d', { method: 'PUT', body: false, query: { print: 'silent' } });
      t.assert.equal(silent.status, 204);
      t.assert.equal(silent.text, '');
      const removed = await call('/notes', { method: 'DELETE' });
      t.assert.equal(removed.status, 200);
      t.assert.equal(removed.text, 'null');
      t.assert.equal((await call('/notes')).text, 'null');
    },
  },
  {
    name: 'a write through POST with a method override is the overridden method',
    async run(t) {
      const { call } = await customer(t);
      await call('/o', { method: 'PUT', body: { keep: 1, drop: 2 } });
      const patched = await call('/o', { method: 'POST', body: { drop: null }, headers: { 'X-HTTP-Method-Override': 'PATCH' } });
      t.assert.equal(patched.status, 200);
      t.assert.deepEqual((await call('/o')).json, { keep: 1 });
      await call('/o', { method: 'POST', headers: { 'X-HTTP-Method-Override': 'DELETE' } });
      t.assert.equal((await call('/o')).text, 'null');
    },
  },
  {
    name: 'queries by key and value filter and limit; shallow reads name the children',
    async run(t) {
      const { call } = await customer(t);
      await call('/scores', { method: 'PUT', body: { ana: 30, budi: 10, citra: 20, dewi: 40 } });
      const table = [
        [{ orderBy: '"$key"', startAt: '"b"', endAt: '"c~"' }, { budi: 10, citra: 20 }],
        [{ orderBy: '"$key"', limitToFirst: '1' }, { ana: 30 }],
        [{ orderBy: '"$key"', limitToLast: '2' }, { citra: 20, dewi: 40 }],
        [{ orderBy: '"$key"', equalTo: '"dewi"' }, { dewi: 40 }],
        [{ orderBy: '"$key"', equalTo: '"nobody"' }, {}],
      ];
      for (const [query, expected] of table) {
        const reply = await call('/scores', { query });
        t.assert.equal(reply.status, 200, `${JSON.stringify(query)}: ${reply.text}`);
        t.assert.deepEqual(reply.json, expected, JSON.stringify(query));
      }
      await call('/people', { method: 'PUT', body: { ana: { age: 30, city: 'Kuta' }, budi: { age: 10 } } });
      t.assert.deepEqual((await call('/people', { query: { shallow: 'true' } })).json, { ana: true, budi: true });
      t.assert.equal((await call('/people/ana/age', { query: { shallow: 'true' } })).json, 30);
    },
  },
  {
    name: 'malformed queries, bodies and tokens get the hosted error replies',
    async run(t) {
      const { call, uid, idToken } = await customer(t);
      const table = [
        ['an unindexed child', () => call('/x', { query: { orderBy: '"score"' } }), 400, /^Index not defined, add ".indexOn": "score"/],
        ['a filter without orderBy', () => call('/x', { query: { limitToFirst: '1' } }), 400, /^orderBy must be defined/],
        ['an unquoted orderBy', () => call('/x', { query: { orderBy: '$key' } }), 400, /^orderBy must be a valid JSON encoded path/],
        ['a body that is not JSON', () => fetch(`${t.baseUrl}/ProfileData/${uid}/x.json?auth=${idToken}`, { method: 'PUT', body: '{"open": ' }), 400, /^Invalid data; couldn't parse JSON object, array, or value\.$/],
        ['a patch that is not an object', () => call('/x', { method: 'PATCH', body: [1, 2] }), 400, /^Invalid data; couldn't parse JSON object\. Are you sending/],
        ['a garbage token', () => t.rest(`/ProfileData/${uid}`, { idToken: 'not-a-token' }), 401, /^Could not parse auth token\.$/],
      ];
      for (const [what, send, status, message] of table) {
        const reply = await send();
        const body = reply instanceof Response ? await reply.json() : reply.json;
        t.assert.equal(reply.status, status, `${what}: ${JSON.stringify(body)}`);
        t.assert.match(body?.error ?? '', message, what);
      }
    },
  },
  {
    name: 'a server timestamp resolves to the server time in milliseconds',
    async run(t) {
      const { call } = await customer(t);
      const before = Date.now();
      const put = await call('/stamp', { method: 'PUT', body: { at: { '.sv': 'timestamp' } } });
      const after = Date.now();
      t.assert.equal(put.status, 200);
      const stored = (await call('/stamp/at')).json;
      t.assert.equal(typeof stored, 'number');
      t.assert.ok(stored >= before - 1000 && stored <= after + 1000, `${stored} not within [${before}, ${after}]`);
      t.assert.equal(put.json.at, stored, 'the reply carries the resolved value');
    },
  },
  {
    name: 'ETags: asked for, they come; if-none-match answers 304 while unchanged',
    async run(t) {
      const { call } = await customer(t);
      await call('/counter', { method: 'PUT', body: 1 });
      const plain = await call('/counter');
      t.assert.equal(plain.headers.get('etag'), null, 'no ETag unless asked for');
      const tagged = await call('/counter', { headers: { 'X-Firebase-ETag': 'true' } });
      const etag = tagged.headers.get('etag');
      t.assert.ok(etag, 'an ETag was asked for');
      t.assert.equal(tagged.json, 1);
      t.assert.equal((await call('/counter', { headers: { 'X-Firebase-ETag': 'true' } })).headers.get('etag'), etag);

      const unchanged = await call('/counter', { headers: { 'if-none-match': etag } });
      t.assert.equal(unchanged.status, 304);
      await call('/counter', { method: 'PUT', body: 2 });
      const changed = await call('/counter', { headers: { 'if-none-match': etag } });
      t.assert.equal(changed.status, 200);
      t.assert.equal(changed.json, 2);
      t.assert.notEqual(changed.headers.get('etag'), etag);

      const missing = await call('/nothing-here', { headers: { 'X-Firebase-ETag': 'true' } });
      t.assert.equal(missing.text, 'null');
      t.assert.ok(missing.headers.get('etag'), 'an empty node has an ETag too');
    },
  },
  {
    name: 'ETags: a PUT or DELETE with a stale if-match is refused with the current value',
    async run(t) {
      const { call } = await customer(t);
      await call('/stock', { method: 'PUT', body: { left: 5 } });
      const read = await call('/stock', { headers: { 'X-Firebase-ETag': 'true' } });
      const etag = read.headers.get('etag');

      // Another writer takes three pieces first; this one still thinks five are left.
      await call('/stock/left', { method: 'PUT', body: 2 });
      const stale = await call('/stock', { method: 'PUT', body: { left: 4 }, headers: { 'if-match': etag } });
      t.assert.equal(stale.status, 412);
      t.assert.deepEqual(stale.json, { left: 2 }, 'the refusal carries the current value');
      const current = stale.headers.get('etag');
      t.assert.ok(current && current !== etag);
      t.assert.deepEqual((await call('/stock')).json, { left: 2 });

      const retried = await call('/stock', { method: 'PUT', body: { left: 1 }, headers: { 'if-match': current } });
      t.assert.equal(retried.status, 200);
      t.assert.deepEqual(retried.json, { left: 1 });
      t.assert.ok(retried.headers.get('etag'), 'a conditional write answers the new ETag');
      t.assert.notEqual(retried.headers.get('etag'), current);

      const refused = await call('/stock', { method: 'DELETE', headers: { 'if-match': current } });
      t.assert.equal(refused.status, 412);
      t.assert.deepEqual(refused.json, { left: 1 });
      t.assert.deepEqual((await call('/stock')).json, { left: 1 }, 'a refused delete deletes nothing');
      const deleted = await call('/stock', { method: 'DELETE', headers: { 'if-match': retried.headers.get('etag') } });
      t.assert.equal(deleted.status, 200);
      t.assert.equal((await call('/stock')).text, 'null');
    },
  },
  {
    name: 'ETags: an if-match on a node that does not exist yet creates it only once',
    async run(t) {
      const { call } = await customer(t);
      const empty = await call('/claim', { headers: { 'X-Firebase-ETag': 'true' } });
      const etag = empty.headers.get('etag');
      const first = await call('/claim', { method: 'PUT', body: 'first', headers: { 'if-match': etag } });
      const second = await call('/claim', { method: 'PUT', body: 'second', headers: { 'if-match': etag } });
      t.assert.equal(first.status, 200);
      t.assert.equal(second.status, 412);
      t.assert.equal(second.json, 'first');
      t.assert.equal((await call('/claim')).json, 'first');
    },
  },
  {
    name: "another customer's node and unsigned requests are refused",
    async run(t) {
      const owner = await customer(t);
      const other = await customer(t);
      await owner.call('/secret', { method: 'PUT', body: 'mine' });
      const table = [
        ['read by another', () => t.rest(`/ProfileData/${owner.uid}/secret`, { idToken: other.idToken })],
        ['write by another', () => t.rest(`/ProfileData/${owner.uid}/secret`, { method: 'PUT', body: 'x', idToken: other.idToken })],
        ['read unsigned', () => t.rest(`/ProfileData/${owner.uid}/secret`)],
        ['read of the whole tree', () => t.rest('/', { idToken: owner.idToken })],
      ];
      for (const [what, send] of table) {
        const reply = await send();
        t.assert.equal(reply.status, 401, `${what}: ${reply.text}`);
        t.assert.deepEqual(reply.json, { error: 'Permission denied' }, what);
      }
      t.assert.equal((await owner.call('/secret')).json, 'mine');
    },
  },
  {
    name: "the shop's records: the catalogue is public, carts and orders belong to their customer",
    async run(t) {
      const catalogue = await t.rest('/ShopItemData');
      t.assert.equal(catalogue.status, 200);
      t.assert.ok(Object.keys(catalogue.json).length > 0, 'the demo shop has items');
      t.assert.equal((await t.rest('/ShopItemData/x', { method: 'PUT', body: { Name: 'planted' } })).status, 401);

      const owner = await customer(t);
      const other = await customer(t);
      const cartId = t.unique('cart');
      const stored = await t.rest(`/Cart/${cartId}`, { method: 'PUT', body: cart(cartId, owner.uid), idToken: owner.idToken });
      t.assert.equal(stored.status, 200, stored.text);
      const table = [
        ['a cart for someone else', `/Cart/${t.unique('cart')}`, (id) => cart(id, other.uid), owner],
        ['taking over a cart', `/Cart/${cartId}`, () => cart(cartId, other.uid), other],
        ['a cart with an unknown field', `/Cart/${t.unique('cart')}`, (id) => ({ ...cart(id, owner.uid), Extra: 1 }), owner],
        ['an order already in process', `/OrderData/${t.unique('order')}`, (id) => ({ ...order(id, owner.uid), OrderStatus: 1 }), owner],
      ];
      for (const [what, path, make, writer] of table) {
        const reply = await t.rest(path, { method: 'PUT', body: make(path.split('/').at(-1)), idToken: writer.idToken });
        t.assert.equal(reply.status, 401, `${what}: ${reply.text}`);
      }

      const orderId = t.unique('order');
      const placed = await t.rest(`/OrderData/${orderId}`, { method: 'PUT', body: order(orderId, owner.uid), idToken: owner.idToken });
      t.assert.equal(placed.status, 200, placed.text);
      const query = { orderBy: '"UserId"', equalTo: JSON.stringify(owner.uid) };
      const mine = await t.rest('/OrderData', { query, idToken: owner.idToken });
      t.assert.equal(mine.status, 200, mine.text);
      t.assert.deepEqual(Object.keys(mine.json), [orderId]);
      t.assert.equal((await t.rest('/OrderData', { idToken: owner.idToken })).status, 401, 'only the query by owner is readable');
      const theirs = await t.rest('/OrderData', { query, idToken: other.idToken });
      t.assert.equal(theirs.status, 401, 'nobody queries another customer\'s orders');
    },
  },
  {
    name: 'an event stream starts with the node and follows every write',
    async run(t) {
      const { uid, idToken, call } = await customer(t);
      await call('/live', { method: 'PUT', body: { a: 1 } });
      const response = await fetch(`${t.baseUrl}/ProfileData/${uid}/live.json?auth=${idToken}`, {
        headers: { Accept: 'text/event-stream' },
      });
      t.assert.equal(response.status, 200);
      t.assert.match(response.headers.get('content-type'), /^text\/event-stream/);
      const writes = (async () => {
        await new Promise((resolve) => setTimeout(resolve, 100));
        await call('/live/b', { method: 'PUT', body: 2 });
        await call('/live', { method: 'PATCH', body: { a: null, c: 3 } });
      })();
      const events = await readStream(response, (seen) => seen.filter((e) => e.event !== 'keep-alive').length >= 3);
      await writes;
      const data = events.filter((e) => e.event !== 'keep-alive');
      t.assert.deepEqual(data[0], { event: 'put', data: { path: '/', data: { a: 1 } } });
      t.assert.deepEqual(data[1], { event: 'put', data: { path: '/b', data: 2 } });
      t.assert.deepEqual(data[2], { event: 'patch', data: { path: '/', data: { a: null, c: 3 } } });
    },
  },
];
