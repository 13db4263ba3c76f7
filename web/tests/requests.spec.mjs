// The site sends nothing anywhere: every request a page makes, through a
// whole session of use, is for one of the site's own files.
import { test, expect } from '@playwright/test';
import fs from 'node:fs';
import path from 'node:path';

import { generatedProject, recordRequests, repoRoot, scriptText, siteDir, tempDir, writeTree } from './helpers.mjs';

test('every request of the index and Zumbrel\'s page is for the site\'s own files', async ({ page, baseURL }) => {
    const requests = recordRequests(page, baseURL);
    await page.addInitScript(() => {
        delete window.showDirectoryPicker;
    });
    await page.goto('index.html');
    await page.screenshot({ path: path.join(repoRoot, 'docs/images/web-index.png') });
    await page.locator('#zumbrelLink').click();
    await expect(page.locator('body')).toHaveAttribute('data-ready', 'true');

    await page.locator('#Fred').fill(scriptText(5000, 2));
    await page.locator('#Command1').click();
    await expect.poll(() => page.locator('#ProgressBar1').evaluate((b) => b.value === b.max)).toBe(true);
    await page.locator('#Command2').click();
    await page.locator('#aboutClose').click();

    const dir = tempDir('zumbrel-requests-');
    writeTree(path.join(dir, 'proj'), generatedProject(4, 3, 4));
    await page.locator('#projectFolder').setInputFiles(path.join(dir, 'proj'));
    await page.locator('#compressProject').click();
    const download = page.waitForEvent('download');
    await page.locator('#downloadZip').click();
    await download;

    // Every other page the index links to, where it is built.
    for (const other of ['kestrow.html']) {
        if (fs.existsSync(path.join(siteDir, other))) {
            await page.goto(other);
            await page.waitForLoadState('networkidle');
        }
    }

    expect(requests.urls.some((url) => url.endsWith('/zumbrel_core.wasm'))).toBe(true);
    expect(requests.urls.some((url) => url.endsWith('/zumbrel-worker.js'))).toBe(true);
    expect(requests.foreign()).toEqual([]);
});
