#!/usr/bin/python3
"""The web console in a real browser.

Debian's Chromium, headless, driven through chromedriver by Selenium, against
a real `kassgate --simulate` and a real `tillora-cli serve --console`, both on
free loopback ports: signing in, the registers, reading items, a price edited
and written (and read back from the register through tillora-cli), a refused
row shown on its line with the server's message, and a name made of markup,
quotes and Cyrillic shown as typed. Every check looks at the page's state;
each screen visited is saved as a PNG in the screenshot folder.
"""

import argparse
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as seen
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None
TOKEN = "console-t0ken-of-the-test"
# Generous: the programs are built with the sanitizers on a shared machine.
PATIENCE = 90
XSS_NAME = "<script>alert(1)\"'Хлеб"  # the 22 characters an item's name holds


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Drain(threading.Thread):
    """Keeps reading a program's output so that it never blocks on a full pipe."""

    def __init__(self, stream):
        super().__init__(daemon=True)
        self.stream = stream
        self.lines = []

    def run(self):
        for line in self.stream:
            self.lines.append(line)


def wait_line(process, pattern):
    """Reads the program's standard error until a line matches; the match."""
    seen_lines = []
    for line in process.stderr:
        seen_lines.append(line)
        match = re.search(pattern, line)
        if match:
            return match, seen_lines
    raise RuntimeError("no line like %r: %s" % (pattern, "".join(seen_lines)))


def http(method, url, body=None, token=TOKEN):
    """(status, headers, body bytes) of a request by a plain HTTP client."""
    request = urllib.request.Request(url, method=method, data=body)
    if token:
        request.add_header("Authorization", "Bearer " + token)
    if body is not None:
        request.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(request, timeout=PATIENCE) as answer:
            return answer.status, answer.headers, answer.read()
    except urllib.error.HTTPError as refused:
        return refused.code, refused.headers, refused.read()


class ConsoleInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.env = dict(os.environ, XDG_STATE_HOME=cls.path("state"), QT_QPA_PLATFORM="offscreen")
        cls.start_kassgate()
        with open(cls.path("settings.ini"), "w") as f:
            f.write("[SETTINGS]\nServerIP=127.0.0.1\nServerPort=%d\nEcrLogNo=1\n" % cls.kassgate_port)
        fd = os.open(cls.path("token"), os.O_WRONLY | os.O_CREAT, 0o600)
        os.write(fd, (TOKEN + "\n").encode())
        os.close(fd)
        cls.serve, cls.base, cls.serve_log = cls.start_serve(
            ["--console", "--token-file", cls.path("token")], r"web console is at (http://127\.0\.0\.1:\d+)/")
        os.makedirs(ARGS.screenshots, exist_ok=True)
        options = Options()
        options.binary_location = ARGS.chromium
        for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                         "--window-size=1280,900", "--lang=en-US", "--no-first-run",
                         "--user-data-dir=" + cls.path("chromium")):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.browser = webdriver.Chrome(service=Service(ARGS.chromedriver), options=options)
        cls.browser.set_page_load_timeout(PATIENCE)

    @classmethod
    def tearDownClass(cls):
        browser = getattr(cls, "browser", None)
        if browser:
            browser.quit()
        for process in (getattr(cls, "serve", None), getattr(cls, "kassgate", None)):
            if process and process.poll() is None:
                process.terminate()
                process.wait(PATIENCE)
        cls.dir.cleanup()

    @classmethod
    def path(cls, name):
        return os.path.join(cls.dir.name, name)

    @classmethod
    def start_kassgate(cls):
        for _ in range(5):
            port = free_port()
            process = subprocess.Popen(
                [ARGS.kassgate, "--headless", "--simulate", "--listen", "127.0.0.1", "--tcp-port", str(port)],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=cls.env)
            line = process.stdout.readline()
            if line.startswith("Kassgate listening on"):
                cls.kassgate, cls.kassgate_port = process, port
                Drain(process.stdout).start()
                return
            process.kill()
            process.wait()
        raise RuntimeError("kassgate did not start")

    @classmethod
    def start_serve(cls, options, pattern):
        process = subprocess.Popen(
            [ARGS.cli, "--settings", cls.path("settings.ini"), "serve", "--listen", "127.0.0.1:0"] + options,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=cls.env)
        match, lines = wait_line(process, pattern)
        drain = Drain(process.stderr)
        drain.lines.extend(lines)
        drain.start()
        return process, match.group(1), drain

    # ---- helpers ----

    def cli_json(self, *args):
        done = subprocess.run([ARGS.cli, "--settings", self.path("settings.ini"), "--json"] + list(args),
                              capture_output=True, text=True, env=self.env, timeout=PATIENCE)
        self.assertEqual(done.returncode, 0, done.stderr)
        return json.loads(done.stdout)

    def api_items(self):
        status, _, body = http("GET", self.base + "/v1/registers/default/pages/items")
        self.assertEqual(status, 200, body)
        return json.loads(body)

    def wait(self, condition, what):
        return WebDriverWait(self.browser, PATIENCE).until(condition, what)

    def shot(self, name):
        self.browser.save_screenshot(os.path.join(ARGS.screenshots, name + ".png"))

    def script_errors(self):
        """What the browser's console reported of scripts and the page's policy."""
        entries = self.browser.get_log("browser")
        return [e["message"] for e in entries
                if "Content Security Policy" in e["message"] or "Uncaught" in e["message"]
                or "SyntaxError" in e["message"]]

    def signed_in(self):
        """The console open at its start with this tab's token."""
        self.browser.get(self.base + "/")
        self.browser.execute_script("sessionStorage.setItem('tillora.token', arguments[0])", TOKEN)
        self.browser.get(self.base + "/#/")
        self.wait(seen.presence_of_element_located((By.CSS_SELECTOR, "#registers tr.register")), "registers")

    def open_items(self):
        self.signed_in()
        self.browser.get(self.base + "/#/registers/default/pages/items")
        return self.grid_read()

    def grid_read(self):
        self.wait(lambda b: b.find_element(By.ID, "status").text.endswith("rows read.")
                  or b.find_element(By.ID, "status").get_attribute("class") == "error", "the read's end")
        status = self.browser.find_element(By.ID, "status")
        self.assertNotEqual(status.get_attribute("class"), "error", status.text)
        return self.grid_rows()

    def grid_rows(self):
        """The grid as the page holds it: {PLU: {field: cell text}}, and the columns."""
        return self.browser.execute_script("""
            const fields = [...document.querySelectorAll('#grid tbody tr:first-child td.cell')]
                .map(td => td.dataset.field);
            const rows = [...document.querySelectorAll('#grid tbody tr')].map(tr =>
                Object.fromEntries([...tr.querySelectorAll('td.cell')]
                    .map(td => [td.dataset.field, td.textContent])));
            return {fields, rows};""")

    def line_of(self, plu):
        return self.browser.find_element(
            By.XPATH, "//table[@id='grid']/tbody/tr[td[@data-field='PLU' and text()='%s']]" % plu)

    def edit(self, plu, field, text):
        cell = self.line_of(plu).find_element(By.CSS_SELECTOR, "td[data-field='%s']" % field)
        cell.click()
        editor = cell.find_element(By.TAG_NAME, "input")
        editor.send_keys(Keys.CONTROL, "a")
        editor.send_keys(Keys.DELETE)
        editor.send_keys(text)
        self.assertEqual(editor.get_attribute("value"), text)
        editor.send_keys(Keys.ENTER)
        return cell

    def write(self):
        button = self.browser.find_element(By.ID, "write")
        self.assertTrue(button.is_enabled())
        button.click()
        self.wait(lambda b: b.find_element(By.ID, "write").text == "Write changed rows"
                  or b.find_element(By.ID, "status").get_attribute("class") == "error"
                  and b.find_element(By.ID, "read").is_enabled(), "the write's end")
        return self.browser.find_element(By.ID, "status")

    # ---- the tests ----

    def test_1_signs_in_with_a_token_kept_in_the_tab_only(self):
        self.browser.get(self.base + "/")
        field = self.wait(seen.visibility_of_element_located((By.ID, "token")), "the sign-in")
        self.shot("01-sign-in")
        field.send_keys("wrong-token", Keys.ENTER)
        self.wait(seen.text_to_be_present_in_element((By.CSS_SELECTOR, "main .error"),
                                                     "The server refused this token."), "the refusal")
        self.browser.find_element(By.ID, "token").send_keys(TOKEN, Keys.ENTER)
        line = self.wait(seen.presence_of_element_located(
            (By.CSS_SELECTOR, "#registers tr.register[data-name='default']")), "the registers")
        cells = [td.text for td in line.find_elements(By.TAG_NAME, "td")]
        self.assertEqual(cells[0], "default")
        self.assertEqual(cells[2], "127.0.0.1:%d" % self.kassgate_port)
        self.assertEqual(cells[4], "idle")
        self.shot("02-registers")
        # In the tab's session storage: not a cookie, not the address.
        self.assertEqual(self.browser.execute_script("return sessionStorage.getItem('tillora.token')"), TOKEN)
        self.assertEqual(self.browser.execute_script("return document.cookie"), "")
        self.assertNotIn(TOKEN, self.browser.current_url)
        # A reload keeps the tab signed in.
        self.browser.refresh()
        self.wait(seen.presence_of_element_located((By.CSS_SELECTOR, "#registers tr.register")), "the registers again")
        self.assertFalse(self.browser.find_element(By.ID, "sign-out").get_attribute("hidden"))
        self.assertEqual(self.script_errors(), [])

    def test_2_answers_the_console_with_a_strict_policy(self):
        for path, kind in (("/", "text/html"), ("/console/main.js", "text/javascript"),
                           ("/console/console.css", "text/css")):
            status, headers, _ = http("GET", self.base + path, token=None)
            self.assertEqual(status, 200, path)
            self.assertTrue(headers["Content-Type"].startswith(kind), headers["Content-Type"])
            policy = headers["Content-Security-Policy"]
            for directive in ("default-src 'none'", "script-src 'self'", "frame-ancestors 'none'"):
                self.assertIn(directive, policy)
            self.assertNotIn("unsafe-inline", policy)
            self.assertNotIn("unsafe-eval", policy)
            self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
            self.assertEqual(headers["Referrer-Policy"], "no-referrer")
        # The files come without the token; the registers do not.
        status, _, _ = http("GET", self.base + "/v1/registers", token=None)
        self.assertEqual(status, 401)
        # The token never reaches the log.
        self.assertNotIn(TOKEN, "".join(self.serve_log.lines))

    def test_3_reads_items_into_the_grid(self):
        self.signed_in()
        self.browser.find_element(By.LINK_TEXT, "default").click()
        items = self.wait(seen.element_to_be_clickable((By.CSS_SELECTOR, "a[data-page='items']")), "the pages")
        self.shot("03-pages")
        items.click()
        grid = self.grid_read()
        self.shot("04-items")
        api = self.api_items()
        self.assertEqual(grid["fields"], [c["field"] for c in api["columns"]])
        self.assertGreater(len(api["rows"]), 0)
        self.assertEqual(grid["rows"], api["rows"])
        self.assertEqual(self.browser.find_element(By.ID, "shown").text,
                         "%d of %d rows shown" % (len(api["rows"]), len(api["rows"])))
        # The read was followed as a job to its end.
        job = self.browser.find_element(By.CSS_SELECTOR, "#jobs li.job")
        self.assertRegex(job.text, r"^read items — done \(200\) row \d+")
        # The filter shows only the lines with its text.
        name = api["rows"][0]["Name"]
        self.browser.find_element(By.ID, "filter").send_keys(name)
        wanted = sum(1 for r in api["rows"] if any(name.lower() in v.lower() for v in r.values()))
        shown = self.browser.execute_script(
            "return [...document.querySelectorAll('#grid tbody tr')].filter(tr => !tr.hidden).length")
        self.assertEqual(shown, wanted)

    def test_4_writes_an_edited_price(self):
        grid = self.open_items()
        row = grid["rows"][1]
        plu = row["PLU"]
        price = "%.2f" % (float(row["Prc"]) + 1.11)
        cell = self.edit(plu, "Prc", price)
        line = self.line_of(plu)
        self.assertIn("changed", line.get_attribute("class"))
        self.assertIn("changed", cell.get_attribute("class"))
        self.assertEqual(line.find_element(By.CSS_SELECTOR, "td.mark").text, "•")
        self.assertEqual(self.browser.find_element(By.ID, "write").text, "Write changed rows (1)")
        self.shot("05-price-edited")
        status = self.write()
        self.assertEqual(status.text, "1 changed rows written.")
        self.assertNotIn("changed", self.line_of(plu).get_attribute("class"))
        self.shot("06-price-written")
        # The register holds it: read back through tillora-cli.
        back = self.cli_json("read", "items", "--rows", plu)
        self.assertEqual([r["Prc"] for r in back["rows"] if r["PLU"] == plu], [price])
        # Only that row changed.
        after = {r["PLU"]: r for r in self.api_items()["rows"]}
        for before in grid["rows"]:
            expected = dict(before, Prc=price) if before["PLU"] == plu else before
            self.assertEqual(after[before["PLU"]], expected)

    def test_5_shows_a_refused_row_on_its_line(self):
        grid = self.open_items()
        row = grid["rows"][2]
        plu = row["PLU"]
        self.edit(plu, "Prc", "19.999")
        status = self.write()
        self.assertEqual(status.get_attribute("class"), "error")
        line = self.line_of(plu)
        self.assertIn("refused", line.get_attribute("class"))
        self.assertIn("refused", line.find_element(By.CSS_SELECTOR, "td[data-field='Prc']").get_attribute("class"))
        # The server's own words for the same change.
        code, _, body = http("PATCH", self.base + "/v1/registers/default/pages/items",
                             json.dumps({"rows": [{"PLU": plu, "Prc": "19.999"}]}).encode())
        self.assertEqual(code, 422, body)
        refusal = json.loads(body)["error"]
        self.assertEqual(status.text, refusal["message"])
        problem = refusal["rows"][0]
        self.assertEqual(line.find_element(By.CSS_SELECTOR, "td.problem").text,
                         "%s: %s" % (problem["field"], problem["message"]))
        # No other line is blamed, the change stays to be mended, nothing was written.
        self.assertEqual(len(self.browser.find_elements(By.CSS_SELECTOR, "#grid tr.refused")), 1)
        self.assertIn("changed", line.get_attribute("class"))
        self.shot("07-refused-row")
        self.assertEqual({r["PLU"]: r for r in self.api_items()["rows"]}[plu]["Prc"], row["Prc"])
        # Typed back as it was, the line is no change any more.
        self.edit(plu, "Prc", row["Prc"])
        self.assertNotIn("changed", self.line_of(plu).get_attribute("class"))
        self.assertFalse(self.browser.find_element(By.ID, "write").is_enabled())

    def test_6_shows_a_name_of_markup_as_typed(self):
        grid = self.open_items()
        plu = grid["rows"][3]["PLU"]
        self.edit(plu, "Name", XSS_NAME)
        self.assertEqual(self.write().text, "1 changed rows written.")
        self.assertEqual({r["PLU"]: r for r in self.api_items()["rows"]}[plu]["Name"], XSS_NAME)
        # Read again from the register: the cell shows the text, and no markup came of it.
        self.browser.find_element(By.ID, "read").click()
        self.wait(lambda b: not b.find_element(By.ID, "read").get_attribute("disabled"), "the read again")
        cell = self.line_of(plu).find_element(By.CSS_SELECTOR, "td[data-field='Name']")
        self.assertEqual(self.browser.execute_script("return arguments[0].textContent", cell), XSS_NAME)
        self.assertEqual(self.browser.execute_script("return arguments[0].children.length", cell), 0)
        self.assertEqual(self.browser.find_elements(By.CSS_SELECTOR, "#grid script"), [])
        with self.assertRaises(NoAlertPresentException):
            self.browser.switch_to.alert.text
        self.shot("08-markup-name")
        self.assertEqual(self.script_errors(), [])


    def test_7_writes_a_page_of_fixed_places_whole_and_keeps_unwritten_rows(self):
        self.signed_in()
        self.browser.get(self.base + "/#/registers/default/pages/departments")
        grid = self.grid_read()
        self.assertEqual(grid["fields"][0], "Row")
        number = grid["rows"][1]["Row"]
        cell = self.browser.find_element(
            By.XPATH, "//table[@id='grid']/tbody/tr[td[@data-field='Row' and text()='%s']]"
                      "/td[@data-field='DepName']" % number)
        cell.click()
        editor = cell.find_element(By.TAG_NAME, "input")
        editor.send_keys(Keys.CONTROL, "a")
        editor.send_keys("НАПИТКИ И СОКОВЕ", Keys.ENTER)
        # Leaving with a row not written asks; staying keeps the row.
        self.browser.find_element(By.LINK_TEXT, "default").click()
        question = self.wait(seen.alert_is_present(), "the question")
        self.assertIn("1 changed rows are not written", question.text)
        question.dismiss()
        self.assertTrue(self.browser.current_url.endswith("/pages/departments"), self.browser.current_url)
        self.assertEqual(self.browser.find_element(By.ID, "write").text, "Write changed rows (1)")
        # The page writes no single rows: it is written whole.
        self.assertEqual(self.write().text, "1 changed rows written.")
        back = self.cli_json("read", "departments")
        self.assertEqual([r["DepName"] for r in back["rows"] if r["Row"] == number], ["НАПИТКИ И СОКОВЕ"])
        expected = [dict(r, DepName="НАПИТКИ И СОКОВЕ") if r["Row"] == number else r for r in grid["rows"]]
        self.assertEqual([{k: r[k] for k in grid["fields"]} for r in back["rows"]], expected)
        self.shot("09-departments-written")
        jobs = [li.text for li in self.browser.find_elements(By.CSS_SELECTOR, "#jobs li.job")]
        self.assertEqual(len(jobs), 2, jobs)
        self.assertTrue(jobs[0].startswith("write departments — done (200)"), jobs)


class ServeWithoutConsole(unittest.TestCase):
    def test_the_console_is_off_unless_asked_and_never_open_to_the_network(self):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        with tempfile.TemporaryDirectory() as folder:
            env["XDG_STATE_HOME"] = folder
            refused = subprocess.run([ARGS.cli, "serve", "--console", "--listen", "0.0.0.0:0", "--no-auth"],
                                     capture_output=True, text=True, env=env, timeout=PATIENCE)
            self.assertEqual(refused.returncode, 2, refused.stderr)
            process = subprocess.Popen([ARGS.cli, "serve", "--no-auth", "--listen", "127.0.0.1:0"],
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True, env=env)
            try:
                match, lines = wait_line(process, r"on (http://127\.0\.0\.1:\d+)/v1/")
                self.assertFalse(any("web console" in line for line in lines))
                Drain(process.stderr).start()
                status, _, _ = http("GET", match.group(1) + "/", token=None)
                self.assertEqual(status, 404)
            finally:
                process.terminate()
                process.wait(PATIENCE)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for name in ("kassgate", "cli", "chromium", "chromedriver", "screenshots"):
        parser.add_argument("--" + name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
