#!/usr/bin/python3
"""How quickly the web console answers a user, in headless Chromium.

Starts `kassgate --simulate` and `tillora-cli serve --console --no-auth` on
free loopback ports (the release build's, or the programs given), puts
--items items on the simulated register through the API, and measures:

* the first screen: from asking for the console's address to the list of
  registers shown (median of --repeat loads);
* the items page read whole from the register and shown as a grid (the
  register's read included);
* the grid alone: the page's rows built into a grid and laid out, a filter
  typed and the grid laid out again, and the grid scrolled from top to
  bottom in 40 jumps, frame by frame (the longest frame is the stall a user
  would see).

    bench/console/console_bench.py [--build build/release] [--items 30000]

On the two-core build machine, loaded by other builds (release build,
December 2026), with 30,000 items: first screen median 214 ms (slowest of 7
loads 709 ms); the items page read and shown 14.3 s; the grid built and laid
out 4.8 s, a filter 0.5 s, and scrolling stalls up to 2.7 s a frame. The
first screen is well under a second; the grid of every row as table cells
is not fit for 30,000 rows: it is to draw only the rows in view.
"""

import argparse
import json
import os
import re
import socket
import statistics
import subprocess
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as seen
from selenium.webdriver.support.ui import WebDriverWait

PATIENCE = 600


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(command, pattern, env):
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, env=env)
    for line in process.stdout:
        match = re.search(pattern, line)
        if match:
            return process, match
    raise RuntimeError("%s did not start" % command[0])


def put_items(base, count):
    rows = [{"PLU": str(n), "Name": "ITEM %d" % n, "VAT": "1", "Bar": "", "Prc": "%d.%02d" % (n % 97, n % 100),
             "Stn": "1", "Grp": "1"} for n in range(1, count + 1)]
    request = urllib.request.Request(base + "/v1/registers/default/pages/items", method="PUT",
                                     data=json.dumps({"rows": rows}).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=PATIENCE) as answer:
        assert answer.status == 200, answer.read()


GRID_FIGURES = """
const done = arguments[arguments.length - 1];
(async () => {
  const {Grid} = await import('/console/grid.js');
  const page = await (await fetch(arguments[0])).json();
  const holder = document.querySelector('.grid-holder');
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(performance.now())));
  let start = performance.now();
  const grid = new Grid(page.columns, page.rows, true);
  holder.replaceChildren(grid.table);
  holder.offsetHeight;
  await frame();
  const build = performance.now() - start;
  start = performance.now();
  const shown = grid.filter('ITEM 12');
  holder.offsetHeight;
  await frame();
  const filter = performance.now() - start;
  grid.filter('');
  await frame();
  let longest = 0;
  let last = await frame();
  start = last;
  const steps = 40;
  for (let step = 1; step <= steps; step += 1) {
    holder.scrollTop = (holder.scrollHeight * step) / steps;
    const now = await frame();
    longest = Math.max(longest, now - last);
    last = now;
  }
  done({rows: page.rows.length, build, filter, shown, scroll: last - start, longestFrame: longest});
})().catch((e) => done({error: String(e)}));
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--items", type=int, default=30000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    kassgate = os.path.join(args.build, "server/app/kassgate")
    cli = os.path.join(args.build, "tool/cli/tillora-cli")
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, XDG_STATE_HOME=folder, QT_QPA_PLATFORM="offscreen")
        port = free_port()
        relay, _ = start([kassgate, "--headless", "--simulate", "--listen", "127.0.0.1", "--tcp-port", str(port)],
                         r"Kassgate listening on", env)
        settings = os.path.join(folder, "settings.ini")
        with open(settings, "w") as f:
            f.write("[SETTINGS]\nServerIP=127.0.0.1\nServerPort=%d\nEcrLogNo=1\n" % port)
        serve, match = start([cli, "--settings", settings, "serve", "--console", "--no-auth", "--listen",
                              "127.0.0.1:0"], r"web console is at (http://127\.0\.0\.1:\d+)/", env)
        base = match.group(1)
        options = Options()
        for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--window-size=1280,900",
                         "--user-data-dir=" + os.path.join(folder, "chromium")):
            options.add_argument(argument)
        browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        browser.set_script_timeout(PATIENCE)
        try:
            started = time.monotonic()
            put_items(base, args.items)
            print("put %d items on the register: %.1f s" % (args.items, time.monotonic() - started))
            firsts = []
            for _ in range(args.repeat):
                browser.get("about:blank")
                started = time.monotonic()
                browser.get(base + "/")
                WebDriverWait(browser, PATIENCE).until(
                    seen.presence_of_element_located((By.CSS_SELECTOR, "#registers tr.register")))
                firsts.append(time.monotonic() - started)
            print("first screen (registers shown): median %.0f ms, slowest %.0f ms of %d loads"
                  % (1000 * statistics.median(firsts), 1000 * max(firsts), len(firsts)))
            started = time.monotonic()
            browser.get(base + "/#/registers/default/pages/items")
            WebDriverWait(browser, PATIENCE).until(
                lambda b: b.find_element(By.ID, "status").text.endswith("rows read."))
            print("items page read from the register and shown: %.1f s" % (time.monotonic() - started))
            figures = browser.execute_async_script(GRID_FIGURES, "/v1/registers/default/pages/items")
            if "error" in figures:
                raise RuntimeError(figures["error"])
            print("grid of %(rows)d rows built and laid out: %(build).0f ms" % figures)
            print("filter typed (%(shown)d rows shown) and laid out: %(filter).0f ms" % figures)
            print("scrolled in 40 jumps from top to bottom: %(scroll).0f ms, longest frame %(longestFrame).0f ms"
                  % figures)
        finally:
            browser.quit()
            for process in (serve, relay):
                process.terminate()
                process.wait(PATIENCE)


if __name__ == "__main__":
    main()
