// Zumbrel's page against the native zumbrel-cli on the same input: the text
// box (table order, as the window), and a generated CoilSnake project in
// every mode, saved as a .zip or written into the folder.
import { test, expect } from '@playwright/test';
import { unzipSync } from 'fflate';
import fs from 'node:fs';
import path from 'node:path';

import {
    generatedProject, readTree, recordRequests, repoRoot, scriptText, tempDir, writeTree,
    zumbrelCli,
} from './helpers.mjs';

async function openPage(page, { fileSystemAccess = true } = {}) {
    if (!fileSystemAccess) {
        await page.addInitScript(() => {
            delete window.showDirectoryPicker;
        });
    }
    await page.goto('zumbrel.html');
    await expect(page.locator('body')).toHaveAttribute('data-ready', 'true');
}

// The text put in as a paste would: typing it key by key takes minutes
// for a long one.
async function setText(page, text) {
    await page.locator('#Fred').evaluate((box, value) => {
        box.value = value;
        box.dispatchEvent(new Event('input', { bubbles: true }));
    }, text);
}

async function compressInPage(page, text, how = 'button') {
    await setText(page, text);
    const bar = page.locator('#ProgressBar1');
    await page.evaluate(() => { document.getElementById('ProgressBar1').value = 0; });
    if (how === 'enter') {
        await page.locator('#Fred').press('Enter');
    } else {
        await page.locator('#Command1').click();
    }
    await expect(page.locator('#Command1')).toBeEnabled();
    // The bar runs to its end when the result is in.
    await expect.poll(() => bar.evaluate((b) => b.value === b.max && b.hasAttribute('value'))).toBe(true);
    return page.locator('#Fred').inputValue();
}

test.describe('the text box', () => {
    const texts = [
        ['empty', ''],
        ['short English', '@I think in the town there is something that you should know...'],
        ['non-ASCII and typed codes', '@Café «naïve» ☃ in the[03] house[1C 02 01] that I[91 A3] know.'],
        ['generated, 20 kB', scriptText(20_000, 7)],
        ['generated, 300 kB', scriptText(300_000, 11)],
    ];
    for (const [name, text] of texts) {
        test(`Compress gives what zumbrel-cli gives, table order: ${name}`, async ({ page }) => {
            await openPage(page);
            const native = zumbrelCli([], { input: text });
            expect(native.status).toBe(0);
            const result = await compressInPage(page, text, name === 'short English' ? 'enter' : 'button');
            expect(result).toBe(native.stdout.toString('utf8'));
        });
    }

    test('Ctrl+Z undoes the last compression, Ctrl+Enter starts a new line, the chime is played', async ({ page }) => {
        const chime = page.waitForRequest((request) => request.url().endsWith('/Finished.wav'));
        await openPage(page);
        const text = '@Is that the meteor in the hills?';
        const compressed = await compressInPage(page, text);
        await chime;
        expect(compressed).not.toBe(text);
        await page.locator('#Fred').press('Control+z');
        await expect(page.locator('#Fred')).toHaveValue(text);
        // Only the last compression: a second Ctrl+Z leaves the text alone.
        await page.locator('#Fred').press('Control+z');
        await expect(page.locator('#Fred')).toHaveValue(text);

        await page.locator('#Fred').fill('first');
        await page.locator('#Fred').press('End');
        await page.locator('#Fred').press('Control+Enter');
        await page.locator('#Fred').pressSequentially('second');
        await expect(page.locator('#Fred')).toHaveValue('first\nsecond');
    });

    test('the page answers while a long text is compressed in the worker', async ({ page }) => {
        await openPage(page);
        const text = scriptText(3_000_000, 5);
        await setText(page, text);
        await page.locator('#Command1').click();
        // The page's own script runs at once, while the worker works.
        const answeredIn = await page.evaluate(() => new Promise((resolve) => {
            const started = performance.now();
            setTimeout(() => resolve(performance.now() - started), 0);
        }));
        expect(answeredIn).toBeLessThan(200);
        await expect(page.locator('#Command1')).toBeEnabled({ timeout: 60_000 });
        expect(await page.locator('#Fred').inputValue()).toBe(zumbrelCli([], { input: text }).stdout.toString('utf8'));
    });

    test('About shows the text and the picture', async ({ page }) => {
        await openPage(page);
        await page.locator('#Command2').click();
        const about = page.locator('#Form2');
        await expect(about).toBeVisible();
        await expect(about).toContainText("We're no strangers to the ROM, my friend,");
        await expect(about).toContainText('This poem is a parody that says it all.');
        expect(await page.locator('#Image1').evaluate((img) => img.complete && img.naturalWidth)).toBe(185);
        await page.locator('#aboutClose').click();
        await expect(about).toBeHidden();
    });
});

// The project as zumbrel-cli leaves it: a copy in a folder of its own, run
// with `commands` (each a list of arguments, "proj" being the project).
function nativeProject(files, commands) {
    const dir = tempDir('zumbrel-native-');
    writeTree(path.join(dir, 'proj'), files);
    const reports = [];
    for (const args of commands) {
        const run = zumbrelCli(args, { cwd: dir });
        expect(run.status, run.stderr).toBe(0);
        reports.push(run.stderr);
    }
    const after = readTree(path.join(dir, 'proj'));
    fs.rmSync(dir, { recursive: true, force: true });
    const changed = {};
    for (const [name, bytes] of Object.entries(after)) {
        if (!files[name] || !files[name].equals(bytes)) {
            changed[name] = bytes;
        }
    }
    return { changed, report: reports.join('') };
}

function projectOnDisk(files) {
    const dir = tempDir('zumbrel-page-');
    writeTree(path.join(dir, 'proj'), files);
    return path.join(dir, 'proj');
}

async function runProjectInPage(page, folder, { optimal = false, expand = false, dictionary = 'project' } = {}) {
    await page.locator('#projectFolder').setInputFiles(folder);
    await page.locator('#optimal').setChecked(optimal);
    await page.locator('#dictionary').selectOption(dictionary);
    await page.locator('#expand').setChecked(expand);
    await page.locator('#compressProject').click();
}

// The left-alone lines and sizes the page lists, in zumbrel-cli's words.
async function pageReport(page) {
    return page.evaluate(() => {
        const rows = [...document.querySelectorAll('#projectFiles tbody tr')]
            .filter((row) => row.cells[3].textContent !== 'dictionary')
            .map((row) => `${row.cells[0].textContent}: ${row.cells[1].textContent.replace(/,/g, '')} -> ${row.cells[2].textContent.replace(/,/g, '')} game bytes, saving ${row.cells[3].textContent}`);
        const labels = [...document.querySelectorAll('#leftAlone li')].map((li) => li.textContent).filter((t) => t !== 'none');
        return { rows, labels };
    });
}

function cliReportLines(report) {
    const rows = report.split('\n').filter((line) => / -> \d+ game bytes, saving /.test(line) && !line.startsWith('total'));
    const labels = report.split('\n').filter((line) => /^proj\/.*:\d+ \S+: /.test(line));
    return { rows, labels };
}

const modes = [
    { name: 'table order', options: {}, commands: [['--in-place', '--stats', 'proj']] },
    { name: 'fewest bytes', options: { optimal: true }, commands: [['--in-place', '--stats', '--optimal', 'proj']] },
    {
        name: 'a dictionary tuned to the project',
        options: { dictionary: 'tune' },
        commands: [['--tune-dictionary', 'proj/ccscript/dictionary.ccs', 'proj'], ['--in-place', '--stats', 'proj']],
    },
];

test.describe('the project panel', () => {
    const files = generatedProject(3);

    for (const mode of modes) {
        test(`gives zumbrel-cli's files as a .zip: ${mode.name}`, async ({ page }) => {
            const native = nativeProject(files, mode.commands);
            expect(Object.keys(native.changed).length).toBeGreaterThan(1);
            await openPage(page, { fileSystemAccess: false });
            await runProjectInPage(page, projectOnDisk(files), mode.options);
            await expect(page.locator('#downloadZip')).toBeVisible();
            const download = page.waitForEvent('download');
            await page.locator('#downloadZip').click();
            const zip = unzipSync(fs.readFileSync(await (await download).path()));
            expect(Object.keys(zip).sort()).toEqual(Object.keys(native.changed).sort());
            for (const [name, bytes] of Object.entries(native.changed)) {
                expect(Buffer.from(zip[name]).equals(bytes), name).toBe(true);
            }
            // Each file's saving and every label left alone, with its reason
            // and file:line, as zumbrel-cli --stats lists them.
            const shown = await pageReport(page);
            const cli = cliReportLines(native.report);
            expect(shown.rows).toEqual(cli.rows);
            expect(shown.labels).toEqual(cli.labels);
            expect(shown.labels.length).toBeGreaterThan(1);
        });
    }

    test('expands a compressed project as zumbrel-cli --expand does', async ({ page }) => {
        const compressed = { ...files, ...nativeProject(files, [['--in-place', 'proj']]).changed };
        const native = nativeProject(compressed, [['--in-place', '--expand', 'proj']]);
        await openPage(page, { fileSystemAccess: false });
        await runProjectInPage(page, projectOnDisk(compressed), { expand: true });
        const download = page.waitForEvent('download');
        await page.locator('#downloadZip').click();
        const zip = unzipSync(fs.readFileSync(await (await download).path()));
        expect(Object.keys(zip).sort()).toEqual(Object.keys(native.changed).sort());
        for (const [name, bytes] of Object.entries(native.changed)) {
            expect(Buffer.from(zip[name]).equals(bytes), name).toBe(true);
        }
    });

    test('writes the changed files into the chosen folder after the user confirms', async ({ page }) => {
        const native = nativeProject(files, modes[1].commands);
        // The folder the user picks: the browser's private file system,
        // holding the same project, stands in for the picker.
        await page.addInitScript(() => {
            window.showDirectoryPicker = async () => {
                const root = await navigator.storage.getDirectory();
                return root.getDirectoryHandle('proj');
            };
        });
        await openPage(page);
        await page.evaluate(async (entries) => {
            const root = await navigator.storage.getDirectory();
            await root.removeEntry('proj', { recursive: true }).catch(() => {});
            const proj = await root.getDirectoryHandle('proj', { create: true });
            for (const [name, bytes] of entries) {
                let dir = proj;
                const parts = name.split('/');
                for (const part of parts.slice(0, -1)) {
                    dir = await dir.getDirectoryHandle(part, { create: true });
                }
                const stream = await (await dir.getFileHandle(parts.at(-1), { create: true })).createWritable();
                await stream.write(new Uint8Array(bytes));
                await stream.close();
            }
        }, Object.entries(files).map(([name, bytes]) => [name, [...bytes]]));
        await runProjectInPage(page, projectOnDisk(files), { optimal: true });
        await expect(page.locator('#writeBack')).toBeVisible();
        await expect(page.locator('#downloadZip')).toBeHidden();
        const confirmations = [];
        page.on('dialog', (dialog) => {
            confirmations.push(dialog.message());
            dialog.accept();
        });
        await page.locator('#writeBack').click();
        await expect(page.locator('#projectStatus')).toContainText('written into proj');
        expect(confirmations).toHaveLength(1);
        const written = await page.evaluate(async () => {
            const out = {};
            const walk = async (dir, prefix) => {
                for await (const [name, handle] of dir.entries()) {
                    if (handle.kind === 'directory') {
                        await walk(handle, `${prefix}${name}/`);
                    } else {
                        out[prefix + name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
                    }
                }
            };
            await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle('proj'), '');
            return out;
        });
        const expected = { ...files, ...native.changed };
        expect(Object.keys(written).sort()).toEqual(Object.keys(expected).sort());
        for (const [name, bytes] of Object.entries(expected)) {
            expect(Buffer.from(written[name]).equals(bytes), name).toBe(true);
        }
        // The picture for the README: both panels in use.
        await compressInPage(page, '@Is that the meteor in the hills? I think that you should know about it.');
        await page.screenshot({ path: path.join(repoRoot, 'docs/images/web-zumbrel.png'), fullPage: true });
    });
});

test.describe('bad input', () => {
    const cases = [
        {
            name: 'a file the CCScript reader refuses (bytes that are not UTF-8)',
            prepare(files) {
                files['ccscript/broken.ccs'] = Buffer.from([0x6c, 0x3a, 0x0a, 0x22, 0x61, 0xff, 0x22, 0x0a]);
            },
            message: /proj\/ccscript\/broken\.ccs:2/,
        },
        {
            name: 'a file that cannot be read any more',
            afterChoosing(folder) {
                fs.rmSync(path.join(folder, 'ccscript/data_01.ccs'));
            },
            message: /proj\/ccscript\/data_01\.ccs: cannot be read/,
        },
    ];
    for (const bad of cases) {
        test(`${bad.name}: a clear message, nothing saved, and the page goes on`, async ({ page }) => {
            const files = generatedProject(9, 3, 5);
            bad.prepare?.(files);
            const folder = projectOnDisk(files);
            await openPage(page, { fileSystemAccess: false });
            const downloads = [];
            page.on('download', (download) => downloads.push(download));
            await page.locator('#projectFolder').setInputFiles(folder);
            bad.afterChoosing?.(folder);
            await page.locator('#compressProject').click();
            const alert = page.getByRole('alert');
            await expect(alert).toContainText(bad.message);
            await expect(alert).toContainText(/nothing (is|was) (written|changed)/i);
            await expect(page.locator('#downloadZip')).toBeHidden();
            await expect(page.locator('#writeBack')).toBeHidden();
            expect(downloads).toHaveLength(0);
            // The files on disk are as they were.
            for (const [name, bytes] of Object.entries(readTree(folder))) {
                expect(bytes.equals(files[name]), name).toBe(true);
            }

            // And it keeps working: a good project, and the text box.
            const good = generatedProject(9, 3, 5);
            const native = nativeProject(good, modes[0].commands);
            await runProjectInPage(page, projectOnDisk(good));
            await expect(page.locator('#alert')).toBeEmpty();
            await expect(page.locator('#downloadZip')).toBeVisible();
            const download = page.waitForEvent('download');
            await page.locator('#downloadZip').click();
            const zip = unzipSync(fs.readFileSync(await (await download).path()));
            expect(Object.keys(zip).sort()).toEqual(Object.keys(native.changed).sort());
            const text = '@Is that the meteor in the hills?';
            expect(await compressInPage(page, text)).toBe(zumbrelCli([], { input: text }).stdout.toString('utf8'));
        });
    }
});
