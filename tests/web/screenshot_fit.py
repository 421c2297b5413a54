# SPDX-License-Identifier: GPL-3.0-or-later
"""The README's picture of the fit page: headless Chromium, the MgO data of tests/fit/data
chosen in the file input, a Birch-Murnaghan fit of the third order."""

import os
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

import browser


def main(path):
    server = browser.PageServer()
    driver = browser.start_chromium(width=1400, height=1250)
    try:
        driver.get(server.url + "fit.html")
        driver.execute_script("localStorage.clear()")
        driver.get(server.url + "fit.html")
        WebDriverWait(driver, 20).until(
            lambda d: d.execute_script("return document.body.dataset.ready === 'true'"))
        driver.find_element(By.ID, "fit-file").send_keys(
            os.path.join(browser.ROOT, "tests", "fit", "data", "MgO_Dewaele2000.csv"))
        WebDriverWait(driver, 10).until(
            lambda d: "converged" in d.find_element(By.ID, "fit-status").get_attribute("class"))
        driver.execute_async_script(
            "requestAnimationFrame(() => setTimeout(arguments[arguments.length - 1]))")
        driver.save_screenshot(path)
    finally:
        browser.stop_chromium(driver)
        server.stop()


if __name__ == "__main__":
    main(sys.argv[1])
