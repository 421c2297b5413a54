# SPDX-License-Identifier: GPL-3.0-or-later
"""The README's picture of the calculator page: headless Chromium, a pressure typed."""

import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser


def main(path):
    server = browser.PageServer()
    driver = browser.start_chromium(width=720, height=820)
    try:
        driver.get(server.url)
        browser.wait_ready(driver)
        pressure = driver.find_element(By.ID, "IDC_PRESSURE")
        pressure.click()
        pressure.send_keys(Keys.CONTROL, "a")
        pressure.send_keys("10")
        driver.find_element(By.TAG_NAME, "main").screenshot(path)
    finally:
        browser.stop_chromium(driver)
        server.stop()


if __name__ == "__main__":
    main(sys.argv[1])
