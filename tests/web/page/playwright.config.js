// Browser tests of the live bench's page: Debian's chromium, driven by Playwright (no browser of
// Playwright's own is downloaded). BENCH names the bench to serve (default: the linux32 build's),
// CHROMIUM the browser, PAGE_TEST_OUT where screenshots and failure traces go.
const path = require("path");
const { defineConfig } = require("@playwright/test");

const root = path.resolve(__dirname, "../../..");
module.exports = defineConfig({
  testDir: __dirname,
  testMatch: "*.test.js",
  timeout: 90000,
  workers: 1,
  reporter: [["list"]],
  outputDir: process.env.PAGE_TEST_OUT || path.join(root, "build/page-tests"),
  use: {
    viewport: { width: 1280, height: 800 },
    launchOptions: {
      executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"],
    },
    trace: "retain-on-failure",
  },
});
