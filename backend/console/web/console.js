// The shop console: one page, its views chosen by the address's #fragment.
// Every text from the shop's data goes in as text (never as markup).
"use strict";

const STATES = ["Waiting", "On Process", "On Delivery", "Completed"];
const PAGE_SIZE = 50;
let formToken = "";
let view = null;        // the shown view: {name, refresh()}
let refreshTimer = 0;

// ---- Small helpers -------------------------------------------------------

// el("td", {className: "num"}, "text", child, ...): strings become text nodes.
function el(tag, props, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props || {})) {
    if (value === undefined || value === null || value === false) continue;
    if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else if (key === "dataset") Object.assign(node.dataset, value);
    else if (key in node && key !== "list") node[key] = value;
    else node.setAttribute(key, value === true ? "" : value);
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

const rupiah = new Intl.NumberFormat("id-ID");
function money(n) { return "Rp" + rupiah.format(n || 0); }
function when(ms) {
  if (!ms) return "–";
  return new Date(ms).toLocaleString("en-GB", { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit" });
}
function stateBadge(state) {
  return el("span", { className: "state state-" + state }, state === null ? "Unknown" : STATES[state]);
}

function toast(text, isError) {
  const box = document.getElementById("toast");
  box.textContent = text;
  box.className = isError ? "error" : "";
  box.hidden = false;
  clearTimeout(toast.timer);
  toast.timer = setTimeout(() => { box.hidden = true; }, isError ? 6000 : 2500);
}

class ApiError extends Error {}

async function api(method, path, body, rawType) {
  const headers = { "X-Console-Token": formToken };
  let payload;
  if (rawType) { headers["Content-Type"] = rawType; payload = body; }
  else if (body !== undefined) { headers["Content-Type"] = "application/json"; payload = JSON.stringify(body); }
  const reply = await fetch("/console/api/" + path, { method, headers, body: payload, credentials: "same-origin" });
  if (reply.status === 401) { location.assign("/console/"); throw new ApiError("signed out"); }
  const data = await reply.json().catch(() => ({}));
  if (!reply.ok) throw new ApiError(data.error || ("the backend answered " + reply.status));
  return data;
}

function main() { return document.getElementById("main"); }
function show(...nodes) { main().replaceChildren(...nodes); }
function head(title, sub, ...tools) {
  return el("div", { className: "page-head" },
    el("div", {}, el("h1", {}, title), sub ? el("p", { className: "sub" }, sub) : null), ...tools);
}

// ---- Orders --------------------------------------------------------------

const orderFilter = { state: "", q: "", offset: 0 };

async function ordersView() {
  const search = el("input", { type: "search", id: "order-search", placeholder: "Order id or customer", value: orderFilter.q,
    "aria-label": "Search orders" });
  const chips = el("div", { className: "chips", role: "group", "aria-label": "Filter by state" });
  const options = [["", "All"], ...STATES.map((name, n) => [String(n), name])];
  for (const [value, label] of options)
    chips.append(el("button", { type: "button", className: "chip" + (orderFilter.state === value ? " current" : ""),
      dataset: { state: value }, onclick: () => { orderFilter.state = value; orderFilter.offset = 0; ordersView(); } }, label));
  const list = el("div", { id: "orders" }, el("p", { className: "empty" }, "Loading orders…"));
  let typing = 0;
  search.addEventListener("input", () => {
    clearTimeout(typing);
    typing = setTimeout(() => { orderFilter.q = search.value.trim(); orderFilter.offset = 0; loadOrders(list); }, 200);
  });
  show(head("Orders", "Newest first. Open an order to move it on or enter its waybill."), el("div", { className: "tools" }, search, chips), list);
  view = { name: "orders", refresh: () => loadOrders(list) };
  await loadOrders(list);
  if (orderFilter.q) search.focus();
}

async function loadOrders(list) {
  const query = new URLSearchParams({ offset: orderFilter.offset, limit: PAGE_SIZE });
  if (orderFilter.state !== "") query.set("state", orderFilter.state);
  if (orderFilter.q) query.set("q", orderFilter.q);
  const page = await api("GET", "orders?" + query);
  if (page.orders.length === 0) {
    list.replaceChildren(el("p", { className: "empty panel" }, orderFilter.q || orderFilter.state !== "" ? "No orders match." : "No orders yet."));
    return;
  }
  const body = el("tbody");
  for (const order of page.orders) {
    const open = () => { location.hash = "#/orders/" + encodeURIComponent(order.id); };
    body.append(el("tr", { className: "link", tabIndex: 0, dataset: { order: order.id }, onclick: open,
      onkeydown: (e) => { if (e.key === "Enter") open(); } },
      el("td", { className: "mono", dataset: { label: "Order" } }, order.id),
      el("td", { dataset: { label: "Date" } }, when(order.createdOn)),
      el("td", { dataset: { label: "Customer" } }, order.customer.name || order.customer.email || order.customer.id),
      el("td", { className: "num", dataset: { label: "Pieces" } }, order.pieces),
      el("td", { className: "num", dataset: { label: "Total" } }, money(order.total)),
      el("td", { dataset: { label: "State" }, className: "order-state" }, stateBadge(order.state)),
      el("td", { className: "mono", dataset: { label: "Waybill" } }, order.resi || "–")));
  }
  const table = el("table", { className: "stack orders" },
    el("thead", {}, el("tr", {}, el("th", {}, "Order"), el("th", {}, "Date"), el("th", {}, "Customer"),
      el("th", { className: "num" }, "Pieces"), el("th", { className: "num" }, "Total"), el("th", {}, "State"), el("th", {}, "Waybill"))),
    body);
  const first = page.offset + 1, last = page.offset + page.orders.length;
  const pager = el("div", { className: "pager" },
    el("span", { id: "order-count" }, `${first}–${last} of ${rupiah.format(page.total)}`),
    el("div", {},
      el("button", { type: "button", id: "previous-page", disabled: page.offset === 0,
        onclick: () => { orderFilter.offset = Math.max(0, page.offset - PAGE_SIZE); loadOrders(list); } }, "← Newer"),
      el("button", { type: "button", id: "next-page", disabled: last >= page.total,
        onclick: () => { orderFilter.offset = page.offset + PAGE_SIZE; loadOrders(list); } }, "Older →")));
  list.replaceChildren(el("div", { className: "table-wrap" }, table), pager);
}

async function orderView(id) {
  view = { name: "order", refresh: () => orderView(id) };
  const order = await api("GET", "orders/" + encodeURIComponent(id));
  if (view.name !== "order") return;
  const steps = el("ol", { className: "steps", "aria-label": "Order states" },
    STATES.map((name, n) => el("li", { className: n < order.state ? "done" : n === order.state ? "now" : "" }, name)));
  const next = order.state !== null && order.state < STATES.length - 1 ? order.state + 1 : null;
  const move = el("button", { type: "button", id: "next-state", className: "primary", hidden: next === null,
    onclick: async () => {
      move.disabled = true;
      try { await api("POST", `orders/${encodeURIComponent(id)}/state`, { state: next }); toast(`Order is now ${STATES[next]}`); }
      catch (e) { toast(e.message, true); }
      orderView(id);
    } }, next === null ? "" : `Move to ${STATES[next]}`);
  const resi = el("input", { id: "resi-input", value: order.resi, placeholder: "e.g. JNE0123456789", maxLength: 64,
    dataset: { order: id, loaded: order.resi } });
  // A pushed change redraws the order: a waybill being typed stays, and so does the caret.
  const typing = document.getElementById("resi-input");
  const typed = typing && typing.dataset.order === id && typing.value !== typing.dataset.loaded ? typing.value : null;
  if (typed !== null) resi.value = typed;
  const caret = typing && document.activeElement === typing ? [typing.selectionStart, typing.selectionEnd] : null;
  const saveResi = el("button", { type: "submit", id: "save-resi" }, "Save waybill");
  const resiForm = el("form", { className: "row-form", onsubmit: async (e) => {
    e.preventDefault();
    saveResi.disabled = true;
    try { await api("POST", `orders/${encodeURIComponent(id)}/resi`, { resi: resi.value }); toast("Waybill saved"); orderView(id); }
    catch (err) { toast(err.message, true); saveResi.disabled = false; }
  } }, el("div", {}, el("label", { htmlFor: "resi-input" }, "Waybill number"), resi), saveResi);

  const lines = el("tbody");
  for (const line of order.lines)
    for (const size of line.sizes.length ? line.sizes : [{ size: "–", pieces: 0 }])
      lines.append(el("tr", {},
        el("td", { dataset: { label: "Item" } }, line.inCatalogue ? line.name : `${line.itemId} (no longer in the catalogue)`),
        el("td", { dataset: { label: "Size" } }, size.size),
        el("td", { className: "num", dataset: { label: "Pieces" } }, size.pieces),
        el("td", { className: "num", dataset: { label: "Unit price" } }, money(line.unitPrice)),
        el("td", { className: "num", dataset: { label: "Amount" } }, money(size.pieces * line.unitPrice))));
  const a = order.address, c = order.customer;
  show(
    el("p", {}, el("a", { href: "#/orders" }, "← All orders")),
    head(el("span", { className: "mono", id: "order-id" }, order.id), "Placed " + when(order.createdOn),
      el("span", { id: "order-state" }, stateBadge(order.state)), move),
    steps,
    el("div", { className: "grid2" },
      el("section", { className: "panel" }, el("h2", {}, "Customer"),
        el("dl", { className: "facts" }, el("dt", {}, "Name"), el("dd", { id: "customer-name" }, c.name || "–"),
          el("dt", {}, "E-mail"), el("dd", {}, c.email || "–"), el("dt", {}, "Phone"), el("dd", {}, c.phone || "–"),
          el("dt", {}, "Account"), el("dd", { className: "mono" }, c.id))),
      el("section", { className: "panel" }, el("h2", {}, "Delivery"),
        el("dl", { className: "facts" }, el("dt", {}, "Address"), el("dd", {}, [a.address, a.subdistrict, a.city, a.province].filter(Boolean).join(", ") || "–"),
          el("dt", {}, "Courier"), el("dd", {}, order.carrierMethod || "–"), el("dt", {}, "Payment"), el("dd", {}, order.paymentMethod || "–"))),
      el("section", { className: "panel" }, el("h2", {}, "Waybill"), resiForm)),
    el("section", { className: "table-wrap" },
      el("table", { className: "stack" },
        el("thead", {}, el("tr", {}, el("th", {}, "Item"), el("th", {}, "Size"), el("th", { className: "num" }, "Pieces"),
          el("th", { className: "num" }, "Unit price"), el("th", { className: "num" }, "Amount"))),
        lines,
        el("tfoot", {},
          el("tr", {}, el("td", { colSpan: 4 }, "Items"), el("td", { className: "num" }, money(order.itemsTotal))),
          el("tr", {}, el("td", { colSpan: 4 }, "Shipping"), el("td", { className: "num" }, money(order.courierCost))),
          el("tr", {}, el("td", { colSpan: 4 }, "Total"), el("td", { className: "num", id: "order-total" }, money(order.total)))))));
  if (caret) {
    resi.focus();
    resi.setSelectionRange(caret[0], caret[1]);
  }
}

// ---- Catalogue -----------------------------------------------------------

function picture(url, alt) {
  return url ? el("img", { src: url, alt, loading: "lazy" }) : el("div", { className: "no-picture" }, "No picture");
}

function stockLine(sizes) {
  return el("div", { className: "stock" }, sizes.map((s, n) =>
    el("span", {}, n ? " · " : "", s.size + " ", el("b", { className: s.quantity === 0 ? "out" : "" }, s.quantity))));
}

async function catalogueView() {
  view = { name: "catalogue", refresh: () => catalogueView() };
  const items = await api("GET", "items");
  if (view.name !== "catalogue") return;
  const add = el("button", { type: "button", id: "add-item", className: "primary", onclick: () => { location.hash = "#/catalogue/new"; } }, "+ Add item");
  const cards = el("div", { className: "cards", id: "items" });
  for (const item of items)
    cards.append(el("a", { className: "card", href: "#/catalogue/" + encodeURIComponent(item.id), dataset: { item: item.id } },
      picture(item.iconUrl, item.name),
      el("div", { className: "body" },
        el("span", { className: "name" }, item.name),
        el("span", { className: "meta" }, el("span", { className: "price" }, money(item.price)), "·", item.category,
          item.favorite ? el("span", { className: "tag" }, "HOT") : null),
        stockLine(item.sizes))));
  show(head("Catalogue", `${items.length} items. Stock changes reach the customers' apps at once.`, add),
    items.length ? cards : el("p", { className: "empty panel" }, "The catalogue is empty."));
}

async function itemView(id) {
  const adding = id === "new";
  view = { name: "item", refresh: null }; // a form being edited is not redrawn under the shop's hands
  const items = await api("GET", "items");
  const item = adding ? { name: "", category: "", price: 0, favorite: false, description: "", iconUrl: "", sizes: [{ size: "M", quantity: 0 }] }
    : items.find((i) => i.id === id);
  if (!item) { show(el("p", { className: "empty panel" }, "No item " + id)); return; }
  const categories = [...new Set(items.map((i) => i.category).filter(Boolean))];
  const name = el("input", { id: "item-name", value: item.name, required: true, maxLength: 120 });
  const category = el("input", { id: "item-category", value: item.category, required: true, list: "categories" });
  const price = el("input", { id: "item-price", type: "number", min: 0, step: 1, value: item.price, required: true });
  const favorite = el("input", { id: "item-favorite", type: "checkbox", checked: item.favorite });
  const description = el("textarea", { id: "item-description", rows: 4 }, item.description);
  const sizeRows = el("tbody");
  const addSize = (size, quantity) => {
    const row = el("tr", { className: "size-row" },
      el("td", {}, el("input", { className: "size-name", value: size, placeholder: "Size", "aria-label": "Size", maxLength: 20 })),
      el("td", {}, el("input", { className: "size-stock", type: "number", min: 0, step: 1, value: quantity, "aria-label": "Stock of " + size })),
      el("td", {}, el("button", { type: "button", className: "quiet", "aria-label": "Remove size", onclick: () => row.remove() }, "✕")));
    sizeRows.append(row);
  };
  item.sizes.forEach((s) => addSize(s.size, s.quantity));
  const file = el("input", { id: "item-picture", type: "file", accept: "image/jpeg,image/png" });
  const preview = el("div", {}, picture(item.iconUrl, item.name));
  file.addEventListener("change", () => {
    if (file.files[0]) preview.replaceChildren(el("img", { src: URL.createObjectURL(file.files[0]), alt: "New picture" }));
  });
  const problem = el("p", { className: "error-text", id: "item-problem", hidden: true });
  const save = el("button", { type: "submit", id: "save-item", className: "primary" }, adding ? "Add item" : "Save changes");
  const remove = adding ? null : el("button", { type: "button", id: "delete-item", className: "danger", onclick: async () => {
    if (!confirm(`Remove “${item.name}” from the catalogue?`)) return;
    try { await api("DELETE", "items/" + encodeURIComponent(id)); toast("Item removed"); location.hash = "#/catalogue"; }
    catch (e) { toast(e.message, true); }
  } }, "Remove item");
  const form = el("form", { className: "panel", id: "item-form", onsubmit: async (e) => {
    e.preventDefault();
    problem.hidden = true;
    save.disabled = true;
    const edit = { name: name.value, category: category.value, price: Number(price.value), favorite: favorite.checked,
      description: description.value,
      sizes: [...sizeRows.querySelectorAll("tr")].map((r) => ({ size: r.querySelector(".size-name").value, quantity: Number(r.querySelector(".size-stock").value) })) };
    try {
      const saved = adding ? await api("POST", "items", edit) : await api("PUT", "items/" + encodeURIComponent(id), edit);
      if (file.files[0]) await api("POST", `items/${encodeURIComponent(saved.id)}/picture`, file.files[0], "application/octet-stream");
      toast(adding ? "Item added" : "Saved");
      location.hash = "#/catalogue";
    } catch (err) {
      problem.textContent = err.message;
      problem.hidden = false;
      save.disabled = false;
    }
  } },
    el("div", { className: "form-grid" },
      el("div", { className: "picture-box" }, preview, el("label", { htmlFor: "item-picture" }, "Picture (JPEG or PNG)"), file),
      el("div", {},
        el("div", { className: "fields" },
          el("div", { className: "full" }, el("label", { htmlFor: "item-name" }, "Name"), name),
          el("div", {}, el("label", { htmlFor: "item-category" }, "Category"), category,
            el("datalist", { id: "categories" }, categories.map((c) => el("option", { value: c })))),
          el("div", {}, el("label", { htmlFor: "item-price" }, "Price (Rp)"), price),
          el("div", { className: "full" }, el("label", { className: "check" }, favorite, "Hot offer")),
          el("div", { className: "full" }, el("label", { htmlFor: "item-description" }, "Description"), description),
          el("div", { className: "full" }, el("label", {}, "Stock per size"),
            el("table", { className: "sizes" }, sizeRows),
            el("button", { type: "button", id: "add-size", onclick: () => addSize("", 0) }, "+ Add size"))))),
    problem,
    el("div", { className: "actions" }, save, el("a", { className: "button", href: "#/catalogue" }, "Cancel"), el("span", { className: "spacer" }), remove));
  show(el("p", {}, el("a", { href: "#/catalogue" }, "← Catalogue")), head(adding ? "New item" : item.name, adding ? null : item.id), form);
}

// ---- Chat ----------------------------------------------------------------

async function refreshUnread() {
  const chats = await api("GET", "chats");
  const unread = chats.reduce((sum, c) => sum + c.unread, 0);
  const badge = document.getElementById("unread");
  badge.textContent = unread;
  badge.hidden = unread === 0;
  return chats;
}

async function chatsView() {
  view = { name: "chats", refresh: () => chatsView() };
  const chats = await refreshUnread();
  if (view.name !== "chats") return;
  const list = el("ul", { className: "conversations", id: "conversations" });
  for (const chat of chats)
    list.append(el("li", {}, el("a", { href: "#/chat/" + encodeURIComponent(chat.customer), dataset: { customer: chat.customer } },
      el("span", { className: "avatar", "aria-hidden": "true" }, (chat.name || "?").slice(0, 1).toUpperCase()),
      el("span", { className: "who" }, el("b", {}, chat.name), el("span", { className: "last" }, (chat.lastFromShop ? "You: " : "") + chat.lastText)),
      el("time", {}, when(chat.lastAt)),
      chat.unread ? el("span", { className: "badge" }, chat.unread) : null)));
  show(head("Chat", "Customers' conversations, newest first."),
    chats.length ? el("div", { className: "panel" }, list) : el("p", { className: "empty panel" }, "No conversations yet."));
}

async function conversationView(customer) {
  view = { name: "conversation", refresh: () => loadConversation() };
  const thread = el("div", { className: "thread", id: "thread" });
  const text = el("textarea", { id: "reply-text", placeholder: "Write an answer…", maxLength: 3500, rows: 2 });
  const send = el("button", { type: "submit", id: "send-reply", className: "primary" }, "Send");
  const title = el("span", {}, "…");
  const form = el("form", { className: "reply", onsubmit: async (e) => {
    e.preventDefault();
    if (!text.value.trim()) return;
    send.disabled = true;
    try { await api("POST", `chats/${encodeURIComponent(customer)}/reply`, { text: text.value }); text.value = ""; await loadConversation(); }
    catch (err) { toast(err.message, true); }
    send.disabled = false;
  } }, text, send);
  text.addEventListener("keydown", (e) => { if (e.key === "Enter" && !e.shiftKey) { e.preventDefault(); form.requestSubmit(); } });
  async function loadConversation() {
    const chat = await api("GET", "chats/" + encodeURIComponent(customer));
    title.textContent = chat.name;
    thread.replaceChildren(...(chat.lines.length ? chat.lines.map((line) =>
      el("div", { className: "bubble " + (line.fromShop ? "shop" : "customer") }, line.text, el("time", {}, when(line.sentAt))))
      : [el("p", { className: "empty" }, "No messages yet.")]));
    thread.scrollTop = thread.scrollHeight;
    form.hidden = !chat.canReply;
    refreshUnread();
  }
  show(el("p", {}, el("a", { href: "#/chat" }, "← All conversations")), head(title, null),
    el("div", { className: "panel" }, thread, form));
  await loadConversation();
}

// ---- Mail ----------------------------------------------------------------

async function mailView() {
  view = { name: "mail", refresh: () => mailView() };
  const mails = await api("GET", "mail");
  const box = el("div", { className: "panel", id: "mails" });
  for (const mail of mails) {
    const link = /^https?:\/\//.test(mail.link || "")
      ? el("a", { className: "button", href: mail.link, target: "_blank", rel: "noopener noreferrer" }, "Open the link ↗") : null;
    const kind = { PASSWORD_RESET: "Password reset", VERIFY_EMAIL: "E-mail check" }[mail.requestType] || mail.requestType;
    box.append(el("article", { className: "mail" },
      el("div", { className: "head" }, el("b", {}, mail.subject), kind ? el("span", { className: "tag quiet" }, kind) : null,
        el("span", { className: "sub" }, when(mail.createdAt))),
      el("div", { className: "sub" }, "To " + mail.to),
      el("pre", {}, mail.body), link));
  }
  show(head("Mail", "What the backend would have mailed: verification and password-reset links."),
    mails.length ? box : el("p", { className: "empty panel" }, "No mail sent yet."));
}

// ---- Routing and live updates ---------------------------------------------

async function route() {
  const [page, id] = location.hash.replace(/^#\/?/, "").split("/").map(decodeURIComponent);
  for (const a of document.querySelectorAll("nav a"))
    a.classList.toggle("current", a.dataset.page === (page === "chat" ? "chat" : page || "orders"));
  try {
    if (page === "catalogue") await (id ? itemView(id) : catalogueView());
    else if (page === "chat") await (id ? conversationView(id) : chatsView());
    else if (page === "mail") await mailView();
    else await (page === "orders" && id ? orderView(id) : ordersView());
  } catch (e) {
    if (!(e instanceof ApiError && e.message === "signed out")) show(el("p", { className: "empty panel" }, "Could not load this page: " + e.message));
  }
}

// Changes come in bursts (an order writes its cart too): one redraw per burst.
function changed(topic) {
  if (topic === "chat") refreshUnread().catch(() => {});
  const wants = { orders: ["orders", "order"], chat: ["chats", "conversation"], catalogue: ["catalogue"] }[topic] || [];
  if (!view || !view.refresh || !wants.includes(view.name)) return;
  clearTimeout(refreshTimer);
  refreshTimer = setTimeout(() => view.refresh().catch(() => {}), 60);
}

function listen() {
  const events = new EventSource("/console/api/events");
  for (const topic of ["orders", "chat", "catalogue"]) events.addEventListener(topic, () => changed(topic));
  events.addEventListener("signed-out", () => location.assign("/console/"));
}

async function start() {
  const session = await (await fetch("/console/api/session", { credentials: "same-origin" })).json();
  if (!session.formToken) { location.assign("/console/"); return; }
  formToken = session.formToken;
  document.getElementById("shop-name").textContent = session.shopName;
  document.getElementById("signout").addEventListener("click", async () => {
    await api("POST", "signout").catch(() => {});
    location.assign("/console/");
  });
  window.addEventListener("hashchange", route);
  listen();
  refreshUnread().catch(() => {});
  await route();
}

start();
