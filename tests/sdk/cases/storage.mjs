// The file store as the SDK's storage module uses it. A signed-in customer
// writes below "<uid>/"; catalogue pictures below "ShopItemData/" are public.

const text = (value) => new TextEncoder().encode(value);

// Bytes that differ from place to place, so a piece sent twice or out of order shows.
function pattern(size) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; ++i) bytes[i] = (i * 31 + (i >> 10)) & 0xff;
  return bytes;
}

async function customerStorage(t) {
  const customer = await t.newUser();
  return { ...customer, storage: t.storage(customer.app) };
}

export const cases = [
  {
    name: 'a small upload reads back with its metadata and bytes',
    async run(t) {
      const { ref, uploadBytes, getMetadata, getBytes } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const file = ref(storage, `${user.uid}/notes/hello.txt`);
      const uploaded = await uploadBytes(file, text('hello, shop'), {
        contentType: 'text/plain',
        customMetadata: { purpose: 'test' },
      });
      t.assert.equal(uploaded.metadata.fullPath, `${user.uid}/notes/hello.txt`);
      const metadata = await getMetadata(file);
      t.assert.equal(metadata.name, 'hello.txt');
      t.assert.equal(metadata.bucket, t.bucket);
      t.assert.equal(metadata.size, 11);
      t.assert.equal(metadata.contentType, 'text/plain');
      t.assert.equal(metadata.md5Hash, 'CUFkEdm3qK36WZhwMtCeOA==');
      t.assert.deepEqual(metadata.customMetadata, { purpose: 'test' });
      t.assert.equal(new TextDecoder().decode(await getBytes(file)), 'hello, shop');
    },
  },
  {
    name: 'a resumable upload of several pieces arrives whole',
    async run(t) {
      const { ref, uploadBytesResumable, getBytes, getMetadata } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const bytes = pattern(1_300_000); // several of the SDK's 256 KiB pieces
      const file = ref(storage, `${user.uid}/big.bin`);
      const task = uploadBytesResumable(file, bytes, { contentType: 'application/octet-stream' });
      const progress = [];
      task.on('state_changed', (snapshot) => progress.push(snapshot.bytesTransferred));
      const snapshot = await task;
      t.assert.equal(snapshot.state, 'success');
      t.assert.equal(snapshot.totalBytes, bytes.length);
      t.assert.equal(progress.at(-1), bytes.length);
      t.assert.ok(progress.length >= 3, `progress reported ${progress.length} times`);
      t.assert.equal((await getMetadata(file)).size, bytes.length);
      t.assert.deepEqual(new Uint8Array(await getBytes(file)), bytes);
    },
  },
  {
    name: 'a resumable upload paused and resumed arrives whole',
    async run(t) {
      const { ref, uploadBytesResumable, getBytes } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const bytes = pattern(2_000_000);
      const file = ref(storage, `${user.uid}/paused.bin`);
      const task = uploadBytesResumable(file, bytes);
      let paused = false;
      task.on('state_changed', (snapshot) => {
        if (!paused && snapshot.bytesTransferred > 0) {
          paused = true;
          task.pause();
          setTimeout(() => task.resume(), 200);
        }
      });
      await task;
      t.assert.ok(paused, 'the upload never reported progress before it ended');
      t.assert.deepEqual(new Uint8Array(await getBytes(file)), bytes);
    },
  },
  {
    name: 'metadata updates change the given fields and keep the rest',
    async run(t) {
      const { ref, uploadBytes, updateMetadata, getMetadata } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const file = ref(storage, `${user.uid}/picture.png`);
      await uploadBytes(file, pattern(64), { contentType: 'image/png', customMetadata: { a: '1', b: '2' } });
      const updated = await updateMetadata(file, {
        cacheControl: 'public, max-age=300',
        contentDisposition: 'attachment; filename="p.png"',
        customMetadata: { b: null, c: '3' },
      });
      t.assert.equal(updated.cacheControl, 'public, max-age=300');
      const metadata = await getMetadata(file);
      t.assert.equal(metadata.contentType, 'image/png');
      t.assert.equal(metadata.cacheControl, 'public, max-age=300');
      t.assert.equal(metadata.contentDisposition, 'attachment; filename="p.png"');
      t.assert.deepEqual(metadata.customMetadata, { a: '1', c: '3' });
      t.assert.equal(metadata.size, 64);
      await updateMetadata(file, { contentType: 'image/webp' });
      t.assert.equal((await getMetadata(file)).contentType, 'image/webp');
    },
  },
  {
    name: 'a download address serves the bytes without a signed-in user',
    async run(t) {
      const { ref, uploadBytes, getDownloadURL } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const file = ref(storage, `${user.uid}/shared.txt`);
      await uploadBytes(file, text('for anyone with the link'), { contentType: 'text/plain' });
      const address = await getDownloadURL(file);
      t.assert.ok(address.startsWith(t.baseUrl), address);
      const response = await fetch(address);
      t.assert.equal(response.status, 200);
      t.assert.equal(await response.text(), 'for anyone with the link');
      const withoutToken = new URL(address);
      withoutToken.searchParams.delete('token');
      t.assert.equal((await fetch(withoutToken)).status, 403, 'an address without its token needs the owner');
    },
  },
  {
    name: 'list and listAll give folders and files, page by page',
    async run(t) {
      const { ref, uploadBytes, list, listAll } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const names = ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt', 'sub/x.txt', 'sub/deeper/y.txt', 'other/z.txt'];
      for (const name of names) await uploadBytes(ref(storage, `${user.uid}/${name}`), text(name));
      const root = ref(storage, user.uid);

      const all = await listAll(root);
      t.assert.deepEqual(all.items.map((item) => item.name), ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt']);
      t.assert.deepEqual(all.prefixes.map((prefix) => prefix.fullPath), [`${user.uid}/other`, `${user.uid}/sub`]);

      const seen = [];
      let pageToken;
      let pages = 0;
      do {
        const page = await list(root, { maxResults: 2, pageToken });
        t.assert.ok(page.items.length + page.prefixes.length <= 2);
        seen.push(...page.items.map((item) => item.name), ...page.prefixes.map((prefix) => `${prefix.name}/`));
        pageToken = page.nextPageToken;
        ++pages;
      } while (pageToken && pages < 10);
      t.assert.deepEqual(seen.sort(), ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt', 'other/', 'sub/']);

      const sub = await listAll(ref(storage, `${user.uid}/sub`));
      t.assert.deepEqual(sub.items.map((item) => item.fullPath), [`${user.uid}/sub/x.txt`]);
      t.assert.deepEqual(sub.prefixes.map((prefix) => prefix.name), ['deeper']);
    },
  },
  {
    name: 'a deleted file is gone',
    async run(t) {
      const { ref, uploadBytes, deleteObject, getMetadata, getBytes } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const file = ref(storage, `${user.uid}/gone.txt`);
      await uploadBytes(file, text('soon gone'));
      await deleteObject(file);
      await t.rejectsWith(getMetadata(file), 'storage/object-not-found');
      await t.rejectsWith(getBytes(file), 'storage/object-not-found');
      await t.rejectsWith(deleteObject(file), 'storage/object-not-found');
    },
  },
  {
    name: "another customer's folder is refused for every kind of access",
    async run(t) {
      const storageModule = t.firebase('storage');
      const { ref, uploadBytes, uploadBytesResumable, getMetadata, getBytes, deleteObject, updateMetadata, listAll } =
        storageModule;
      const owner = await customerStorage(t);
      const other = await customerStorage(t);
      await uploadBytes(ref(owner.storage, `${owner.user.uid}/private.txt`), text('mine'));
      const theirs = ref(other.storage, `${owner.user.uid}/private.txt`);
      const table = [
        ['upload', () => uploadBytes(ref(other.storage, `${owner.user.uid}/planted.txt`), text('x'))],
        ['resumable upload', () => uploadBytesResumable(ref(other.storage, `${owner.user.uid}/big.bin`), pattern(300_000))],
        ['metadata', () => getMetadata(theirs)],
        ['download', () => getBytes(theirs)],
        ['metadata update', () => updateMetadata(theirs, { contentType: 'text/html' })],
        ['delete', () => deleteObject(theirs)],
        ['listing', () => listAll(ref(other.storage, owner.user.uid))],
      ];
      for (const [what, call] of table) {
        await t.rejectsWith(call(), 'storage/unauthorized').catch((error) => {
          throw new Error(`${what}: ${error.message}`);
        });
      }
      t.assert.equal(new TextDecoder().decode(await getBytes(ref(owner.storage, `${owner.user.uid}/private.txt`))), 'mine');
    },
  },
  {
    name: 'catalogue pictures are public to read and list, not to write',
    async run(t) {
      const { ref, listAll, getBytes, uploadBytes } = t.firebase('storage');
      const storage = t.storage(t.app());
      const folders = await listAll(ref(storage, 'ShopItemData'));
      t.assert.ok(folders.prefixes.length > 0, 'the demo shop has catalogue pictures');
      const [picture] = (await listAll(folders.prefixes[0])).items;
      const bytes = new Uint8Array(await getBytes(picture));
      t.assert.deepEqual([...bytes.subarray(0, 2)], [0xff, 0xd8], 'a JPEG');
      const { storage: customer } = await customerStorage(t);
      await t.rejectsWith(uploadBytes(ref(customer, picture.fullPath), text('defaced')), 'storage/unauthorized');
    },
  },
  {
    name: 'an upload over the size limit is refused',
    timeoutMs: 60_000,
    async run(t) {
      const { ref, uploadBytes, uploadBytesResumable, getMetadata } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const tooBig = new Uint8Array(10 * 1024 * 1024 + 1);
      await t.rejectsWith(uploadBytes(ref(storage, `${user.uid}/huge-1.bin`), tooBig), 'storage/unauthorized');
      await t.rejectsWith(uploadBytesResumable(ref(storage, `${user.uid}/huge-2.bin`), tooBig), 'storage/unauthorized');
      await t.rejectsWith(getMetadata(ref(storage, `${user.uid}/huge-2.bin`)), 'storage/object-not-found');
    },
  },
  {
    name: 'names with blanks, #, ? and non-ASCII letters travel intact, and text uploads decode',
    async run(t) {
      const { ref, uploadString, getBytes, getMetadata, listAll, getDownloadURL } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const name = 'my file #1 ü?.txt';
      const file = ref(storage, `${user.uid}/odd/${name}`);
      await uploadString(file, 'aGVsbG8=', 'base64');
      t.assert.equal((await getMetadata(file)).name, name);
      t.assert.equal(new TextDecoder().decode(await getBytes(file)), 'hello');
      t.assert.deepEqual((await listAll(ref(storage, `${user.uid}/odd`))).items.map((item) => item.name), [name]);
      t.assert.equal(await (await fetch(await getDownloadURL(file))).text(), 'hello');

      const typed = ref(storage, `${user.uid}/odd/typed`);
      await uploadString(typed, 'data:text/plain;base64,aGk=', 'data_url');
      t.assert.equal((await getMetadata(typed)).contentType, 'text/plain');
      t.assert.equal(new TextDecoder().decode(await getBytes(typed)), 'hi');
    },
  },
  {
    name: 'a cancelled resumable upload leaves nothing behind',
    async run(t) {
      const { ref, uploadBytesResumable, getMetadata } = t.firebase('storage');
      const { user, storage } = await customerStorage(t);
      const file = ref(storage, `${user.uid}/cancelled.bin`);
      const task = uploadBytesResumable(file, pattern(3_000_000));
      task.on('state_changed', (snapshot) => {
        if (snapshot.bytesTransferred > 0) task.cancel();
      });
      await t.rejectsWith(task, 'storage/canceled');
      await t.rejectsWith(getMetadata(file), 'storage/object-not-found');
    },
  },
];
