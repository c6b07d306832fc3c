#!/usr/bin/python3
"""The shop's console in a real browser: headless Chromium driven over
WebDriver against a dunmarel-backend of the test's own, while a headless
dunmarel app signed in as a customer watches the same shop. The console's
changes must reach the app's screens; what customers write must reach the
console's pages by themselves.

Run by ctest with the built programs:
  console_browser_test.py --backend BUILD/cmd/dunmarel-backend --app BUILD/cmd/dunmarel --shots DIR
A missing browser or driver fails the run: it never passes without one.
"""

import argparse
import json
import os
import queue
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
import zlib

ARGS = None

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException, TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions as ready
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:  # the test says so and fails, rather than passing without a browser
    webdriver = None

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
LAPTOP = (1366, 900)
PHONE = (390, 844)


def png(width, height, rgb):
    """A small PNG of one colour, made here so the test needs no picture files."""
    row = b"\x00" + bytes(rgb) * width
    raw = row * height

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class Backend:
    """dunmarel-backend serve on a free port and a data directory of its own."""

    def __init__(self, folder):
        self.data = os.path.join(folder, "backend")
        self.process = subprocess.Popen([ARGS.backend, "serve", "--data-dir", self.data, "--port", "0"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        match = re.search(r"listening on (http://\S+)", line)
        if not match:
            self.process.kill()
            raise RuntimeError("the backend did not start: " + line)
        self.url = match.group(1)
        with open(os.path.join(self.data, "admin-secret")) as f:
            self.secret = f.readline().strip()

    def admin(self, method, path, value=None):
        body = None if value is None else json.dumps(value).encode()
        request = urllib.request.Request(self.url + "/.admin/db/" + path, data=body, method=method,
                                         headers={"Authorization": "Bearer " + self.secret})
        with urllib.request.urlopen(request, timeout=30) as reply:
            return json.loads(reply.read() or b"null")

    def stop(self):
        self.process.stdout.close()
        self.process.terminate()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()


class App:
    """The headless app driven line by line through its automation driver."""

    def __init__(self, folder, backend_url):
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.process = subprocess.Popen([ARGS.app, "--headless", "--script", "-", "--data-dir", folder,
                                         "--backend", backend_url],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, bufsize=1)
        self.output = ""
        self.seen = 0
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def send(self, text):
        self.process.stdin.write(text if text.endswith("\n") else text + "\n")
        self.process.stdin.flush()

    def read_until(self, text, seconds=60):
        """True once text is in what the app wrote since the last text found."""
        deadline = time.time() + seconds
        while True:
            at = self.output.find(text, self.seen)
            if at >= 0:
                self.seen = at + len(text)
                return True
            if "FAILED line" in self.output[self.seen:]:
                return False
            left = deadline - time.time()
            if left <= 0:
                return False
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return False
            if line is None:
                return False
            self.output += line

    def ready(self, path, seconds=30):
        """Waits until the object at path is on the screen."""
        self.send(f"waitfor {path} visible {seconds}\ndump {path}")
        return self.read_until("/" + path.rstrip("/").split("/")[-1] + " | ", seconds + 30)

    def expect_text(self, path, text, seconds=30):
        """Waits until the object at path shows text (its dump line says so)."""
        self.send(f'waitfor {path} text="{text}" {seconds}\ndump {path}')
        name = path.rstrip("/").split("/")[-1]
        return self.read_until(f"{name} | Text | {text}", seconds + 30)

    def finish(self):
        try:
            self.send("quit")
            self.process.stdin.close()
        except (BrokenPipeError, ValueError):
            pass
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


def make_browser(size):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--hide-scrollbars", "--force-device-scale-factor=1", f"--window-size={size[0]},{size[1]}"):
        options.add_argument(argument)
    service = Service(executable_path=CHROMEDRIVER)
    browser = webdriver.Chrome(service=service, options=options)
    browser.set_window_size(*size)
    return browser


class ConsoleCase(unittest.TestCase):
    def setUp(self):
        self.assertIsNotNone(webdriver, "python3-selenium is not installed (scripts/setup installs it)")
        self.assertTrue(os.access(CHROMIUM, os.X_OK), "chromium is not installed (scripts/setup installs it)")
        self.assertTrue(os.access(CHROMEDRIVER, os.X_OK), "chromium-driver is not installed (scripts/setup installs it)")
        self.folder = tempfile.mkdtemp(prefix="dunmarel-console-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.backend = Backend(self.folder)
        self.addCleanup(self.backend.stop)
        self.browser = make_browser(LAPTOP)
        self.addCleanup(self.browser.quit)
        self.wait = WebDriverWait(self.browser, 20)

    # -- the browser's side --------------------------------------------------

    def open(self, fragment=""):
        self.browser.get(self.backend.url + "/console/" + fragment)

    def sign_in(self, secret):
        self.open()
        field = self.wait.until(ready.presence_of_element_located((By.ID, "secret")))
        field.clear()
        field.send_keys(secret)
        self.browser.find_element(By.ID, "signin").click()

    def element(self, css, seconds=20):
        return WebDriverWait(self.browser, seconds).until(ready.visibility_of_element_located((By.CSS_SELECTOR, css)))

    def click(self, css, seconds=20):
        """Clicks the element. The page redraws what a pushed change touches, so
        the element found may be replaced before the click lands: then the new
        one is clicked, as a person's click would hit it."""
        deadline = time.time() + seconds
        while True:
            try:
                self.element(css, max(1.0, deadline - time.time())).click()
                return
            except StaleElementReferenceException:
                if time.time() > deadline:
                    raise

    def type_into(self, css, text, seconds=20):
        """Types text into the field anew; a field redrawn meanwhile (see click) is found again."""
        deadline = time.time() + seconds
        while True:
            try:
                field = self.element(css, max(1.0, deadline - time.time()))
                field.clear()
                field.send_keys(text)
                return field
            except StaleElementReferenceException:
                if time.time() > deadline:
                    raise

    def text_of(self, css, text, seconds=20):
        try:
            WebDriverWait(self.browser, seconds).until(ready.text_to_be_present_in_element((By.CSS_SELECTOR, css), text))
        except TimeoutException:
            shown = self.browser.find_elements(By.CSS_SELECTOR, css)
            self.fail(f"{css} does not show {text!r}: {[e.text for e in shown]}")

    def shot(self, name):
        """A screenshot at laptop and at phone width, into the shots folder."""
        os.makedirs(ARGS.shots, exist_ok=True)
        for label, size in (("laptop", LAPTOP), ("phone", PHONE)):
            self.browser.set_window_size(*size)
            time.sleep(0.3)
            # The whole page, however long.
            height = self.browser.execute_script("return document.documentElement.scrollHeight")
            self.browser.set_window_size(size[0], max(size[1], min(height, 4000)))
            time.sleep(0.2)
            self.browser.save_screenshot(os.path.join(ARGS.shots, f"{name}-{label}.png"))
        self.browser.set_window_size(*LAPTOP)


class SignIn(ConsoleCase):
    def test_a_wrong_secret_is_refused_and_repeated_ones_lock_the_console(self):
        self.sign_in("not the secret")
        self.text_of(".notice.error", "That is not the shop's secret or console password.")
        self.assertIsNone(self.browser.get_cookie("dunmarel_console"))
        self.shot("signin-refused")
        for n in range(4):
            self.sign_in(f"guess {n}")
            self.text_of(".notice.error", "That is not the shop's secret")
        self.sign_in(self.backend.secret)
        self.text_of(".notice.error", "locked")
        self.assertIsNone(self.browser.get_cookie("dunmarel_console"))
        self.assertEqual(self.browser.find_elements(By.ID, "nav"), [])
        # Nothing of the console is there while signed out.
        self.browser.get(self.backend.url + "/console/console.js")
        self.assertIn("sign in to the console first", self.browser.page_source)

    def test_the_secret_opens_the_console_and_the_cookie_is_kept_from_scripts(self):
        self.sign_in(self.backend.secret)
        self.element("#nav")
        cookie = self.browser.get_cookie("dunmarel_console")
        self.assertTrue(cookie["httpOnly"])
        self.assertEqual(cookie["sameSite"], "Strict")
        self.assertIn("expiry", cookie)
        self.assertNotIn("dunmarel_console", self.browser.execute_script("return document.cookie"))
        self.shot("signin")
        self.click("#signout")
        self.element("#secret")
        self.open("#/orders")
        self.element("#secret")


REGISTER = """waitfor //LoginPanel visible 60
waitfor //FaderPanel hidden 10
click //CreateNewUserButton
waitfor //RegisterPanel visible 10
waitfor //FaderPanel hidden 10
type //NameInputField Sari Dewi
type //PhoneNumberInputField 081234567890
type //EmailInputField sari@example.com
type //PasswordInputField secret-pass-1
click //RegisterButton
waitfor //HomePanel visible 60
waitfor //LoadingPanel hidden 60
waitfor //FaderPanel hidden 10
waitfor //BusyPanel hidden 60
"""

ORDER_ROWS = "Panel Parent/OrderPanel/Content/OrderScroll/Viewport/OrderContentParent/"
STOCK_OF_M = "//SizeQuantityContentParent/M/Quantity/QuantityValueText"


def an_order(order_id, user, created_on, state, lines):
    return {"OrderStatus": state, "OrderId": order_id, "UserId": user, "Resi": "", "PaymentMethod": "BCA",
            "CarrierMethod": "JNE", "CreatedOn": created_on, "Province": "Jawa Barat", "Address": "Jl. Melati 7",
            "City": "Kota Bandung", "Subdistrict": "Coblong", "CourierCost": 18000,
            "CartItemList": [{"ShopItemId": item, "CartItemSizeList": [{"Size": size, "Total": pieces}]}
                             for item, size, pieces in lines]}


class ShopWork(ConsoleCase):
    """One shop day: the customer's app open beside the console."""

    def setUp(self):
        super().setUp()
        # The customer registers in a first run; the second finds the saved sign-in and the
        # orders placed meanwhile (an app lists the orders it finds when it signs in, and
        # those it places itself).
        first = App(os.path.join(self.folder, "app"), self.backend.url)
        first.send(REGISTER)
        self.assertTrue(first.ready("//HomePanel", 90), first.output[-3000:])
        first.finish()
        profiles = self.backend.admin("GET", "ProfileData")
        self.uid = next(uid for uid, p in profiles.items() if p.get("_email") == "sari@example.com")
        now = time.time() * 1000
        # Other customers' orders around the customer's own, so the list looks like a shop's.
        names = ["Budi Santoso", "Ayu Lestari", "Rina Wijaya", "Dewi Anggraini", "Agus Pratama", "Putri Maharani"]
        for n, name in enumerate(names):
            self.backend.admin("PUT", f"ProfileData/c{n}", {"_email": f"c{n}@example.com", "_userName": name})
            self.backend.admin("PUT", f"OrderData/B{n:03d}", an_order(f"B{n:03d}", f"c{n}", now - (n + 1) * 3_600_000,
                                                                      n % 4, [("Item003", "M", 1 + n % 2)]))
        self.backend.admin("PUT", "OrderData/A001", an_order("A001", self.uid, now, 0, [("Item002", "M", 1)]))
        self.app = App(os.path.join(self.folder, "app"), self.backend.url)
        self.addCleanup(self.app.finish)
        self.app.send("waitfor //HomePanel visible 60\nwaitfor //LoadingPanel hidden 60\nwaitfor //FaderPanel hidden 10\n"
                      "waitfor //BusyPanel hidden 60")
        self.assertTrue(self.app.ready("//HomePanel", 90), self.app.output[-3000:])
        self.sign_in(self.backend.secret)
        self.element("#nav")

    def test_an_order_moves_on_in_the_console_and_the_customers_row_follows(self):
        app, row = self.app, ORDER_ROWS + "A001/"
        app.send("click //ButtonParent/Order")
        self.assertTrue(app.expect_text(row + "OrderStatusText", "Waiting"), app.output[-3000:])
        self.element('tr[data-order="A001"]')
        self.assertEqual(len(self.browser.find_elements(By.CSS_SELECTOR, "#orders tbody tr")), 7)
        self.shot("orders")
        self.element("#order-search").send_keys("sari")
        WebDriverWait(self.browser, 10).until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#orders tbody tr")) == 1)
        self.click('tr[data-order="A001"]')
        self.text_of("#order-id", "A001")
        self.text_of("#customer-name", "Sari Dewi")
        self.text_of("#order-total", "Rp")
        self.shot("order")
        for state in ("On Process", "On Delivery", "Completed"):
            self.text_of("#next-state", "Move to " + state)
            self.click("#next-state")
            self.text_of("#order-state", state)
            self.assertTrue(app.expect_text(row + "OrderStatusText", state), app.output[-3000:])
        self.assertFalse(self.browser.find_element(By.ID, "next-state").is_displayed())
        self.assertEqual(self.backend.admin("GET", "OrderData/A001/OrderStatus"), 3)

        # A waybill half typed when a change elsewhere redraws the order stays, caret and all.
        resi = self.type_into("#resi-input", "JNE00")
        self.backend.admin("PUT", "OrderData/B001/OrderStatus", 2)
        WebDriverWait(self.browser, 10).until(ready.staleness_of(resi))
        self.assertEqual(self.element("#resi-input").get_attribute("value"), "JNE00")
        self.assertEqual(self.browser.switch_to.active_element.get_attribute("id"), "resi-input")
        self.type_into("#resi-input", "JNE0042")
        self.click("#save-resi")
        self.assertTrue(app.expect_text(row + "OrderResiText", "JNE0042"), app.output[-3000:])
        self.assertEqual(self.backend.admin("GET", "OrderData/A001/Resi"), "JNE0042")

    def test_an_order_a_customer_places_shows_in_the_open_list_by_itself(self):
        self.element('tr[data-order="A001"]')
        self.backend.admin("PUT", "OrderData/A002", an_order("A002", self.uid, time.time() * 1000, 0, [("Item001", "S", 2)]))
        self.element('tr[data-order="A002"]', 10)
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#orders tbody tr")[0].get_attribute("data-order"), "A002")

    def test_stock_edited_in_the_console_shows_in_the_open_detail_panel(self):
        app = self.app
        before = self.backend.admin("GET", "ShopItemData/Item001/SizeQuantity")
        m = next(s["Quantity"] for s in before if s["Size"] == "M")
        app.send("click Panel Parent/HomePanel/Content/ContentParent/Men\n"
                 "click Panel Parent/ShopPanel/Content/ShopItemScroll/Viewport/ShopItemDataParent/Item001")
        self.assertTrue(app.expect_text(STOCK_OF_M, str(m)), app.output[-3000:])
        self.open("#/catalogue")
        self.element('[data-item="Item001"]')
        self.shot("catalogue")
        self.click('[data-item="Item001"]')
        rows = WebDriverWait(self.browser, 10).until(lambda b: b.find_elements(By.CSS_SELECTOR, ".size-row"))
        self.shot("item")
        stock = next(r for r in rows if r.find_element(By.CSS_SELECTOR, ".size-name").get_attribute("value") == "M")
        field = stock.find_element(By.CSS_SELECTOR, ".size-stock")
        field.clear()
        field.send_keys("33")
        self.click("#save-item")
        self.element("#items")
        self.assertTrue(app.expect_text(STOCK_OF_M, "33"), app.output[-3000:])

    def test_items_are_added_with_a_picture_and_a_script_for_a_name_stays_text(self):
        picture = os.path.join(self.folder, "linen.png")
        with open(picture, "wb") as f:
            f.write(png(64, 64, (46, 125, 90)))
        not_a_picture = os.path.join(self.folder, "fake.png")
        with open(not_a_picture, "w") as f:
            f.write("<html>not a picture</html>")

        def add(name, file):
            self.open("#/catalogue")
            self.click("#add-item")
            self.element("#item-name").send_keys(name)
            self.element("#item-category").send_keys("Male")
            price = self.element("#item-price")
            price.clear()
            price.send_keys("199000")
            stock = self.element(".size-stock")
            stock.clear()
            stock.send_keys("5")
            if file:
                self.browser.find_element(By.ID, "item-picture").send_keys(file)
            self.click("#save-item")

        add("Kemeja Linen Hijau", picture)
        card = self.element('[data-item="Item029"]')
        self.assertEqual(card.find_element(By.CSS_SELECTOR, ".name").text, "Kemeja Linen Hijau")
        image = card.find_element(By.TAG_NAME, "img")
        WebDriverWait(self.browser, 10).until(lambda b: b.execute_script("return arguments[0].complete && arguments[0].naturalWidth", image) == 64)
        self.assertTrue(self.backend.admin("GET", "ShopItemData/Item029/ItemIconUrl"))

        # A page dressed as a PNG is refused for its bytes; the item stays without a picture.
        add("Kaos Tanpa Gambar", not_a_picture)
        self.text_of("#item-problem", "not a JPEG or PNG picture")
        self.assertEqual(self.backend.admin("GET", "ShopItemData/Item030/ItemIconUrl"), "")

        script = '<script>window.hacked = 1</script><img src=x onerror="window.hacked = 2">'
        add(script, None)
        card = self.element('[data-item="Item031"]')
        self.assertEqual(card.find_element(By.CSS_SELECTOR, ".name").text, script)
        self.assertIsNone(self.browser.execute_script("return window.hacked"))
        self.assertEqual(len(self.browser.find_elements(By.CSS_SELECTOR, "#items script, #items img[src=x]")), 0)
        self.click('[data-item="Item031"]')
        self.assertEqual(self.element("#item-name").get_attribute("value"), script)
        self.text_of(".page-head h1", "<script>")
        self.assertIsNone(self.browser.execute_script("return window.hacked"))
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text

    def test_a_customers_message_shows_in_the_console_and_the_answer_reaches_the_app(self):
        app = self.app
        self.open("#/chat")
        self.text_of("#main", "No conversations yet.")
        app.send("click //ToggleMoreDetailPanelButton\nwait 0.4\nclick //MoreDetailButtonParent/Chat\n"
                 "waitfor //ChatPanel visible\nwait 0.4\n"
                 "type //MessageInputField Kak, kemeja oxford ukuran M masih ada?\nclick //SendButton")
        self.assertTrue(app.expect_text("//MessageItemContent/Message1/Bubble/MessageValueText",
                                        "Kak, kemeja oxford ukuran M masih ada?"), app.output[-3000:])
        # The open chat page learns of it by itself.
        entry = self.element(f'[data-customer="{self.uid}"]', 15)
        self.text_of("#unread", "1")
        self.assertIn("Sari Dewi", entry.text)
        self.shot("chats")
        self.click(f'[data-customer="{self.uid}"]')
        self.text_of("#thread", "Kak, kemeja oxford ukuran M masih ada?")
        self.element("#reply-text").send_keys("Masih ada, kak. Tinggal dua.")
        self.click("#send-reply")
        self.text_of("#thread", "Masih ada, kak. Tinggal dua.")
        self.shot("conversation")
        self.assertTrue(app.expect_text("//MessageItemContent/Message2/Bubble/MessageValueText",
                                        "Masih ada, kak. Tinggal dua."), app.output[-3000:])

    def test_the_outbox_shows_the_mailed_links(self):
        config = json.loads(subprocess.run([ARGS.backend, "client-config", "--data-dir", self.backend.data, "--url",
                                            self.backend.url], capture_output=True, text=True, check=True).stdout)
        request = urllib.request.Request(
            self.backend.url + "/identitytoolkit.googleapis.com/v1/accounts:sendOobCode?key=" + config["Firebase"]["apiKey"],
            data=json.dumps({"requestType": "PASSWORD_RESET", "email": "sari@example.com"}).encode(),
            headers={"Content-Type": "application/json"}, method="POST")
        urllib.request.urlopen(request, timeout=30).read()
        self.open("#/mail")
        self.text_of("#mails", "To sari@example.com")
        link = self.element("#mails a")
        self.assertIn("/__/auth/action", link.get_attribute("href"))
        self.shot("mail")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--backend", required=True)
    parser.add_argument("--app", required=True)
    parser.add_argument("--shots", default=os.path.join(tempfile.gettempdir(), "dunmarel-console-shots"))
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
