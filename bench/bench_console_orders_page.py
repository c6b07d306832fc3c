#!/usr/bin/python3
"""The console's orders page with 10,000 orders, in headless Chromium: the
time from the start of the navigation to the first rows on the screen (the
page, its style and script, the session, the first page of orders from the
backend), and the orders call alone. A Release backend of its own, seeded
through the admin endpoint; the first load is a warm-up.

  bench/bench_console_orders_page.py --build build/release [--orders 10000] [--runs 15]
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import WebDriverWait

FIRST_ROWS = """
const done = arguments[arguments.length - 1];
(function look() {
  if (document.querySelector('#orders tbody tr')) {
    const call = performance.getEntriesByType('resource').find((e) => e.name.includes('/console/api/orders?'));
    done({rows: performance.now(), call: call ? call.duration : -1});
  } else requestAnimationFrame(look);
})();
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--orders", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="dunmarel-bench-console-")
    data = os.path.join(folder, "backend")
    server = subprocess.Popen([os.path.join(args.build, "cmd", "dunmarel-backend"), "serve", "--data-dir", data, "--port", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    browser = None
    try:
        url = re.search(r"listening on (http://\S+)", server.stdout.readline()).group(1)
        secret = open(os.path.join(data, "admin-secret")).readline().strip()

        def put(path, value):
            request = urllib.request.Request(url + "/.admin/db/" + path, data=json.dumps(value).encode(), method="PUT",
                                             headers={"Authorization": "Bearer " + secret})
            urllib.request.urlopen(request, timeout=120).read()

        customers = 500
        put("ProfileData", {f"c{n}": {"_email": f"c{n}@example.com", "_userName": f"Customer {n}"} for n in range(customers)})
        start = 1.7e12
        put("OrderData", {f"O{n:06d}": {
            "OrderStatus": n % 4, "OrderId": f"O{n:06d}", "UserId": f"c{n % customers}", "Resi": "JNE%07d" % n if n % 4 > 1 else "",
            "PaymentMethod": "BCA", "CarrierMethod": "JNE", "CreatedOn": start + n * 60000.0, "Province": "Jawa Barat",
            "Address": "Jl. Melati %d" % n, "City": "Kota Bandung", "Subdistrict": "Coblong", "CourierCost": 18000,
            "CartItemList": [{"ShopItemId": "Item%03d" % (1 + n % 28), "CartItemSizeList": [{"Size": "M", "Total": 1 + n % 3}]}]}
            for n in range(args.orders)})

        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1366,900"):
            options.add_argument(argument)
        browser = webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                   options=options)
        browser.set_script_timeout(30)
        browser.get(url + "/console/")
        browser.find_element(By.ID, "secret").send_keys(secret)
        browser.find_element(By.ID, "signin").click()
        WebDriverWait(browser, 30).until(ready.presence_of_element_located((By.CSS_SELECTOR, "#orders tbody tr")))

        rows, calls = [], []
        for run in range(args.runs + 1):
            browser.get("about:blank")
            browser.get(url + "/console/#/orders")
            measured = browser.execute_async_script(FIRST_ROWS)
            shown = len(browser.find_elements(By.CSS_SELECTOR, "#orders tbody tr"))
            total = browser.find_element(By.ID, "order-count").text
            if run == 0:
                continue  # warm-up
            rows.append(measured["rows"])
            calls.append(measured["call"])
        rows.sort()
        calls.sort()
        print(f"orders page, {args.orders} orders ({shown} rows shown, '{total}'), {args.runs} loads:")
        print(f"  first rows on screen: median {statistics.median(rows):.1f} ms, "
              f"p90 {rows[int(len(rows) * 0.9) - 1]:.1f} ms, max {rows[-1]:.1f} ms")
        print(f"  orders call:          median {statistics.median(calls):.1f} ms, max {calls[-1]:.1f} ms")
    finally:
        if browser:
            browser.quit()
        server.terminate()
        server.wait(30)
        server.stdout.close()
        shutil.rmtree(folder, True)


if __name__ == "__main__":
    main()
