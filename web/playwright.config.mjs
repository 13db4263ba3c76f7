// The browser tests: the system's Chromium, headless, on the built site
// served from build-web/site/ by Python's static file server.
import { defineConfig } from '@playwright/test';

const port = Number(process.env.ZK_TEST_PORT ?? 8173);

export default defineConfig({
    testDir: './tests',
    timeout: 120_000,
    workers: 1,
    reporter: [['list']],
    outputDir: '../build-web/test-results',
    use: {
        baseURL: `http://127.0.0.1:${port}/`,
        browserName: 'chromium',
        headless: true,
        launchOptions: {
            executablePath: process.env.ZK_CHROMIUM ?? '/usr/lib/chromium/chromium',
        },
        acceptDownloads: true,
    },
    webServer: {
        command: `python3 -m http.server --bind 127.0.0.1 ${port} -d ../build-web/site`,
        url: `http://127.0.0.1:${port}/index.html`,
        reuseExistingServer: false,
        stdout: 'ignore',
        stderr: 'pipe',
    },
});
