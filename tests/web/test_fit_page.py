# SPDX-License-Identifier: GPL-3.0-or-later
"""The fit page in headless Chromium: every data set of tests/fit/data, through the file input
and through paste, against what isoberg-fit --format json gives for the same choices, number by
number and exactly; a held parameter, a left-out row and another order refit; the plots hold the
points; bad data are said in one line and keep what was pasted.

Needs the pages in build/web (make web) and the native isoberg-fit (ISOBERG_FIT). Run with
Debian's /usr/bin/python3 -m unittest."""

import json
import math
import os
import re
import subprocess
import unittest
import urllib.parse

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

import browser

DATA = os.path.join(browser.ROOT, "tests", "fit", "data")
FIT = os.environ.get("ISOBERG_FIT", os.path.join(
    browser.ROOT, "build", "release", "app", "isoberg-fit", "isoberg-fit"))

# Each data set with its natural choices: the page's controls and isoberg-fit's options.
MGD = {"fit-thermal": "mgd", "fit-volume-unit": "A3", "fit-natoms": "2", "fit-z": "4"}
MGD_OPTIONS = ["--thermal", "mgd", "--natoms", "2", "--z", "4", "--volume-unit", "A3",
               "--fix", "theta0=773"]
DATA_SETS = [
    ("MgO_Dewaele2000.csv", {}, {}, []),
    ("MgO_Dewaele2000_PVT.csv", MGD, {"theta0": "773"}, MGD_OPTIONS),
    ("MgO_Dewaele2000_PVT.csv", dict(MGD, **{"fit-scale": "pt-fei2007", "fit-columns": "aStd=a_Pt"}),
     {"theta0": "773"}, MGD_OPTIONS + ["--scale", "pt-fei2007", "--columns", "aStd=a_Pt"]),
    ("Ar_LJ_fcc_energy.txt", {"fit-kind": "ev"}, {}, ["--energy"]),
    ("pyrope_Zhang1998_cell.csv", {}, {}, []),
    ("stishovite_Andrault2003_cell.csv", {}, {}, []),
]


def native(name, options):
    done = subprocess.run([FIT, os.path.join(DATA, name), "--format", "json", *options],
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def native_table_values(name, options):
    """value(esd) of each parameter as the table prints it, by the model file's key."""
    done = subprocess.run([FIT, os.path.join(DATA, name), *options], capture_output=True,
                          text=True, check=True)
    return done.stdout


def numbers_equal(test, page, expected, where=""):
    """Every number of `expected` in `page` exactly, and the same keys and texts."""
    if isinstance(expected, dict):
        test.assertEqual(sorted(page), sorted(expected), where)
        for key in expected:
            numbers_equal(test, page[key], expected[key], where + "/" + key)
    elif isinstance(expected, list):
        test.assertEqual(len(page), len(expected), where)
        for i, (a, b) in enumerate(zip(page, expected)):
            numbers_equal(test, a, b, where + "/" + str(i))
    elif isinstance(expected, float) and math.isnan(expected):
        test.assertTrue(math.isnan(page), where)
    else:
        test.assertEqual(page, expected, where)


class FitPageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = browser.PageServer()
        cls.driver = browser.start_chromium(width=1400, height=1000)

    @classmethod
    def tearDownClass(cls):
        browser.stop_chromium(cls.driver)
        cls.server.stop()

    def open(self):
        self.driver.get("about:blank")
        self.driver.get(self.server.url + "fit.html")
        self.driver.execute_script("localStorage.clear()")
        self.driver.get(self.server.url + "fit.html")
        self.wait_ready()

    def wait_ready(self):
        WebDriverWait(self.driver, 20).until(
            lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))

    def element(self, id_):
        return self.driver.find_element(By.ID, id_)

    def status(self):
        return self.element("fit-status").text

    def choose(self, controls, values):
        """The controls (selects and boxes by id) and the parameter boxes (held at a value)."""
        kind = controls.get("fit-kind")
        if kind:
            Select(self.element("fit-kind")).select_by_value(kind)
        for id_, value in controls.items():
            if id_ == "fit-kind":
                continue
            element = self.element(id_)
            if element.tag_name == "select":
                Select(element).select_by_value(value)
            else:
                element.clear()
                element.send_keys(value)
        for key, value in values.items():
            refine = self.element("fit-refine-" + key)
            if refine.is_selected():
                refine.click()
            box = self.element("fit-start-" + key)
            box.clear()
            box.send_keys(value)

    def paste(self, text):
        # As a paste arrives: the box's text replaced, one input event.
        self.driver.execute_script(
            "const box = document.getElementById('fit-data');"
            "box.focus(); box.value = arguments[0];"
            "box.dispatchEvent(new InputEvent('input', {inputType: 'insertFromPaste'}));", text)

    def load_file(self, name):
        self.element("fit-file").send_keys(os.path.join(DATA, name))
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "fit-data").get_attribute("value") != "")

    def page_model(self):
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "fit-download-model").get_attribute("href") != "#"
            and not d.find_element(By.ID, "fit-download-model").get_attribute("href")
            .endswith("#"))
        href = self.element("fit-download-model").get_attribute("href")
        prefix = "data:application/json;charset=utf-8,"
        self.assertTrue(href.startswith(prefix), href[:60])
        return json.loads(urllib.parse.unquote(href[len(prefix):]))

    def wait_converged(self):
        WebDriverWait(self.driver, 10).until(
            lambda d: d.find_element(By.ID, "fit-status").get_attribute("class")
            .find("converged") >= 0)

    def assert_fit_as_native(self, name, options):
        self.wait_converged()
        expected = native(name, options)
        numbers_equal(self, self.page_model(), expected["model"], name)
        # Each refined parameter's text as the program's table prints it.
        table = native_table_values(name, options)
        for key in expected["fit"]["esds"]:
            text = self.element("fit-value-" + key).text
            self.assertRegex(text, r"^-?[0-9.]+(e[-+]\d+)?\(\d+\)$", key)
            self.assertIn(" " + text + " ", table, key)

    def test_every_data_set_through_the_file_input_and_paste_fits_as_isoberg_fit(self):
        for name, controls, values, options in DATA_SETS:
            for how in ("file", "paste"):
                with self.subTest(data=name, how=how):
                    self.open()
                    self.choose(controls, values)
                    if how == "file":
                        self.load_file(name)
                    else:
                        with open(os.path.join(DATA, name), encoding="utf-8") as f:
                            self.paste(f.read())
                    self.assert_fit_as_native(name, options)

    def test_a_held_parameter_a_left_out_row_and_an_order_refit(self):
        self.open()
        self.load_file("MgO_Dewaele2000.csv")
        self.wait_converged()
        self.choose({}, {"Kp0": "4"})
        self.assert_fit_as_native("MgO_Dewaele2000.csv", ["--fix", "kp0=4"])
        self.assertEqual(self.page_model()["Kp0"], 4.0)
        # A click on row 3 leaves it out; its box shows it.
        self.driver.find_element(By.CSS_SELECTOR, '#fit-points tr[data-row="3"] td').click()
        WebDriverWait(self.driver, 10).until(
            lambda d: not d.find_element(By.ID, "fit-row-3").is_selected())
        self.assert_fit_as_native("MgO_Dewaele2000.csv", ["--fix", "kp0=4", "--exclude", "3"])
        # Unticking row 5's box by the keyboard leaves it out too.
        self.element("fit-row-5").send_keys(" ")
        WebDriverWait(self.driver, 10).until(
            lambda d: not d.find_element(By.ID, "fit-row-5").is_selected())
        self.assert_fit_as_native("MgO_Dewaele2000.csv",
                                  ["--fix", "kp0=4", "--exclude", "3,5"])
        refine = self.element("fit-refine-Kp0")
        refine.click()
        Select(self.element("fit-order")).select_by_value("4")
        self.assert_fit_as_native("MgO_Dewaele2000.csv",
                                  ["--start", "kp0=4", "--order", "4", "--exclude", "3,5"])
        self.assertFalse(self.element("fit-orders").get_attribute("hidden"))

    def test_the_plots_hold_the_points_and_export_as_svg(self):
        self.open()
        self.load_file("MgO_Dewaele2000.csv")
        self.wait_converged()
        count = "return document.querySelectorAll('#' + arguments[0] + ' circle.point').length"
        self.assertEqual(self.driver.execute_script(count, "fit-plot-pv"), 19)
        self.assertEqual(self.driver.execute_script(count, "fit-plot-residuals"), 19)
        # F-f has no point at zero pressure, where F is 0/0.
        self.assertEqual(self.driver.execute_script(count, "fit-plot-ff"), 18)
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#fit-plot-ellipses path.ellipse').length"), 3)
        # Every point with its two error bars.
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#fit-plot-pv .error-bars line').length"), 2 * 18 + 1)
        svg = self.driver.execute_script("return isobergFitPage.svgText('fit-plot-pv')")
        self.assertTrue(svg.startswith('<?xml'))
        self.assertIn('width="900"', svg)
        self.assertEqual(svg.count('class="point"'), 19)
        # A click on a point leaves its row out.
        self.driver.find_element(By.CSS_SELECTOR, '#fit-plot-pv circle[data-row="2"]').click()
        WebDriverWait(self.driver, 10).until(
            lambda d: not d.find_element(By.ID, "fit-row-2").is_selected())
        self.assert_fit_as_native("MgO_Dewaele2000.csv", ["--exclude", "2"])
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#fit-plot-pv circle.left-out').length"), 1)

    def test_the_report_downloads_as_isoberg_fit_writes_its_csv(self):
        self.open()
        self.load_file("MgO_Dewaele2000.csv")
        self.choose({}, {"Kp0": "4"})
        self.wait_converged()
        href = self.driver.execute_script("""
            const link = document.getElementById('fit-download-csv');
            link.addEventListener('click', (event) => event.preventDefault(), {once: true});
            link.click();
            return link.href;""")
        prefix = "data:text/csv;charset=utf-8,"
        self.assertTrue(href.startswith(prefix), href[:40])
        done = subprocess.run([FIT, os.path.join(DATA, "MgO_Dewaele2000.csv"), "--format", "csv",
                               "--fix", "kp0=4"], capture_output=True, text=True, check=True)
        self.assertEqual(urllib.parse.unquote(href[len(prefix):]), done.stdout)

    def test_fits_over_temperature_draw_one_isotherm_a_temperature(self):
        self.open()
        self.choose(MGD, {"theta0": "773"})
        self.load_file("MgO_Dewaele2000_PVT.csv")
        self.wait_converged()
        lines = self.driver.execute_script(
            "return document.querySelectorAll('#fit-plot-pv path.isotherm').length")
        temperatures = {round(p["T"]) for p in native("MgO_Dewaele2000_PVT.csv", MGD_OPTIONS)["points"]}
        self.assertGreater(lines, 5)
        self.assertLessEqual(lines, len(temperatures))
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('#fit-plot-pv circle.point').length"), 60)

    def assert_failed(self, text, *words):
        self.paste(text)
        WebDriverWait(self.driver, 10).until(
            lambda d: "failed" in d.find_element(By.ID, "fit-status").get_attribute("class"))
        status = self.status()
        self.assertNotIn("\n", status)
        for word in words:
            self.assertIn(word, status)
        # What was pasted stays as it was.
        self.assertEqual(self.element("fit-data").get_attribute("value"), text)
        return status

    def test_bad_data_are_said_in_one_line_where_and_keep_the_text(self):
        self.open()
        self.assert_failed("\x89PNG this is not data\n\x00\x01 at all\n", "the data, line 1")
        self.assertEqual(self.element("fit-data").get_attribute("aria-invalid"), "true")
        self.assertTrue(self.element("fit-results").get_attribute("hidden"))
        self.assert_failed("P,V\n1,10\n2,abc\n3,9.8\n4,9.7\n",
                           "the data, line 3, column 2", '"abc" is not a number')
        self.assertTrue(self.element("fit-results").get_attribute("hidden"))
        self.assert_failed("P,V\n1,10\n2,9.9\n", "2 points are used", "at least 4")
        with open(os.path.join(DATA, "MgO_Dewaele2000_PVT.csv"), encoding="utf-8") as f:
            self.assert_failed(f.read(), "more than one temperature")
        self.assertEqual(self.element("fit-thermal").get_attribute("aria-invalid"), "true")
        self.assertIsNotNone(self.driver.find_element(
            By.XPATH, "//div[@id='fit-remedies']/button[contains(., 'thermal model')]"))

    def test_a_change_that_fails_keeps_the_last_good_fit_and_names_its_control(self):
        self.open()
        self.load_file("MgO_Dewaele2000.csv")
        self.choose({}, {"K0": "160"})
        self.assert_fit_as_native("MgO_Dewaele2000.csv", ["--fix", "k0=160"])
        before = self.page_model()
        # Half typed: "160x" is no number.
        self.element("fit-start-K0").send_keys("x")
        WebDriverWait(self.driver, 10).until(
            lambda d: "failed" in d.find_element(By.ID, "fit-status").get_attribute("class"))
        self.assertRegex(self.status(), r'^Parameters: "160x" is not a number$')
        self.assertEqual(self.element("fit-parameter-table").get_attribute("aria-invalid"),
                         "true")
        self.assertIn("stale", self.element("fit-results").get_attribute("class"))
        self.assertFalse(self.element("fit-results").get_attribute("hidden"))
        self.assertEqual(self.page_model(), before)
        self.element("fit-start-K0").send_keys("\b")
        self.assert_fit_as_native("MgO_Dewaele2000.csv", ["--fix", "k0=160"])
        self.assertNotIn("stale", self.element("fit-results").get_attribute("class"))

    def test_a_failure_that_names_a_remedy_offers_the_pages_control(self):
        self.open()
        self.choose(MGD, {})
        self.load_file("MgO_Dewaele2000_PVT.csv")
        WebDriverWait(self.driver, 10).until(
            lambda d: "failed" in d.find_element(By.ID, "fit-status").get_attribute("class"))
        self.assertRegex(self.status(), r"^the data do not resolve theta0 \(.*\); hold it or "
                                        r"refine fewer parameters$")
        self.assertNotIn("--fix", self.status())
        self.assertEqual(self.element("fit-refine-theta0").get_attribute("aria-invalid"), "true")
        self.driver.find_element(
            By.XPATH, "//div[@id='fit-remedies']/button[. = 'Hold theta0']").click()
        self.assertFalse(self.element("fit-refine-theta0").is_selected())
        self.assertEqual(self.status(), "theta0 is held: it needs a value")
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"),
                         "fit-start-theta0")
        self.driver.switch_to.active_element.send_keys("773")
        self.assert_fit_as_native("MgO_Dewaele2000_PVT.csv", MGD_OPTIONS)

    def test_the_choices_are_remembered_for_the_next_file(self):
        self.open()
        Select(self.element("fit-eos")).select_by_value("vinet")
        Select(self.element("fit-order")).select_by_value("2")
        self.driver.get(self.server.url + "fit.html")
        self.wait_ready()
        self.assertEqual(self.element("fit-eos").get_attribute("value"), "vinet")
        self.assertEqual(self.element("fit-order").get_attribute("value"), "2")
        self.load_file("MgO_Dewaele2000.csv")
        self.assert_fit_as_native("MgO_Dewaele2000.csv", ["--eos", "vinet", "--order", "2"])

    def test_the_pages_link_each_other(self):
        self.open()
        self.assertTrue(self.element("fit-calculator-link").get_attribute("href")
                        .endswith("/index.html"))
        self.driver.get(self.server.url)
        browser.wait_ready(self.driver)
        self.assertTrue(self.element("fit-page-link").get_attribute("href").endswith("/fit.html"))

    def test_every_control_has_a_label(self):
        self.open()
        self.load_file("MgO_Dewaele2000.csv")
        self.wait_converged()
        unlabelled = self.driver.execute_script("""
            return [...document.querySelectorAll('input, select, textarea, button')]
              .filter((e) => !e.hidden && e.offsetParent !== null)
              .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label')
                             && !(e.textContent || '').trim())
              .map((e) => e.id || e.outerHTML.slice(0, 60));""")
        self.assertEqual(unlabelled, [])


if __name__ == "__main__":
    unittest.main()
