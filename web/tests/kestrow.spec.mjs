// Kestrow's page in the system Chromium, compared with kestrow-cli on the same
// inputs. The images are generated here: files of the right size with the
// game's title and a name table of mixed bytes, never a real ROM.
import { test, expect } from '@playwright/test';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.join(repo, 'build-web/site');
const nativeBuild = process.env.ZK_NATIVE_BUILD || path.join(repo, 'build');
const kestrowCli = path.join(nativeBuild, 'name_editor/cli/kestrow-cli');

const PLAIN_SIZE = 0x160000; // 44 banks of 32 KiB
const HEADER = 512;
const PLAIN_TABLE = 0x15F4CF;
const HEADERED_TABLE = PLAIN_TABLE + HEADER;

// An image with a table of letters, digits, full stops, 0x00 and bytes
// without a character (0x50, 0xFF, 0xB0), so that the lossless rule matters.
function makeImage({ headered = false, titled = true, size } = {}) {
    const length = size ?? (headered ? PLAIN_SIZE + HEADER : PLAIN_SIZE);
    const image = Buffer.alloc(length);
    if (titled)
        image.write('EARTH BOUND', headered ? 0x101C0 : 0xFFC0, 'latin1');
    const table = headered ? HEADERED_TABLE : PLAIN_TABLE;
    const kinds = [0x71, 0x8A, 0x91, 0xAA, 0x60, 0x69, 0x5E, 0x00, 0x50, 0xFF, 0x7E, 0x95, 0xA3, 0xB0];
    for (let i = 0; i < 294 && table + i < length; ++i)
        image[table + i] = kinds[(i * 7 + (i >> 3)) % kinds.length];
    return image;
}

function tempDir() {
    return fs.mkdtempSync(path.join(os.tmpdir(), 'kestrow-web-'));
}

// kestrow-cli in `dir`, so that its messages name the files as the page does.
function cli(dir, args) {
    const run = spawnSync(kestrowCli, args, { cwd: dir });
    return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
}

function cliWarnings(stderr) {
    return stderr.split('\n').filter((line) => line.startsWith('kestrow-cli: warning: '))
        .map((line) => line.slice('kestrow-cli: '.length));
}

let requests;
let downloads;

test.beforeAll(() => {
    expect(fs.existsSync(kestrowCli), `${kestrowCli} is built`).toBe(true);
});

test.beforeEach(async ({ page }) => {
    requests = [];
    downloads = [];
    page.on('request', (request) => requests.push(request.url()));
    page.on('download', (download) => downloads.push(download));
    await page.goto('kestrow.html');
    await expect(page.locator('body')).toHaveAttribute('data-ready', 'true');
});

// The page asks for nothing but the site's own files.
test.afterEach(async ({ baseURL }) => {
    const origin = new URL(baseURL).origin;
    expect(requests.length).toBeGreaterThan(0);
    for (const url of requests) {
        const parsed = new URL(url);
        if (parsed.protocol === 'blob:') {
            expect(url.startsWith(`blob:${origin}/`), url).toBe(true);
            continue;
        }
        expect(parsed.origin, url).toBe(origin);
        const file = path.join(site, decodeURIComponent(parsed.pathname));
        expect(fs.existsSync(file), `${url} is a file of the site`).toBe(true);
    }
});

async function openRom(page, name, buffer) {
    await page.setInputFiles('#Romy', { name, mimeType: 'application/octet-stream', buffer });
}

async function boxTexts(page) {
    return page.evaluate(() => Array.from({ length: 49 }, (_, i) => document.getElementById(`Text${i + 1}`).value));
}

async function pageWarnings(page) {
    return page.locator('#warnings li').allTextContents();
}

async function downloadOf(page, selector) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(selector)]);
    return { name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) };
}

test('images with and without a header: read, one name changed, saved as kestrow-cli set', async ({ page }) => {
    for (const headered of [false, true]) {
        const dir = tempDir();
        const name = headered ? 'EarthBound (headered).smc' : 'EarthBound hack.sfc';
        const image = makeImage({ headered });
        fs.writeFileSync(path.join(dir, name), image);
        const listed = JSON.parse(cli(dir, ['list', '--json', name]).stdout);

        await openRom(page, name, image);
        // The page reads the file asynchronously; its description comes with the boxes.
        await expect(page.locator('#romInfo')).toContainText(headered ? 'with a copier header' : 'without a copier header');
        await expect(page.locator('#alert')).toBeEmpty();
        expect(await boxTexts(page)).toEqual(listed.names);

        // Saved without an edit, the image comes back byte for byte.
        const unchanged = await downloadOf(page, '#Savor');
        expect(unchanged.name).toBe(name);
        expect(unchanged.bytes.equals(image)).toBe(true);

        // A six-letter hero name and a letter without a code, as two sets.
        const expected = cli(dir, ['set', name, '2', 'Ramsey']);
        const second = cli(dir, ['set', name, '30', 'Bu!y']);
        expect(expected.status).toBe(0);
        expect(second.status).toBe(0);
        await page.fill('#Text2', 'Ramsey');
        await page.fill('#Text30', 'Bu!y');
        await page.click('#Command2');
        expect(await pageWarnings(page)).toEqual(cliWarnings(expected.stderr + second.stderr));
        const saved = await downloadOf(page, '#Savor');
        expect(saved.name).toBe(name);
        expect(saved.bytes.equals(fs.readFileSync(path.join(dir, name)))).toBe(true);
        expect(saved.bytes.equals(image)).toBe(false);
    }
});

test('Enter in a name box applies, and a dropped image opens', async ({ page }) => {
    const dir = tempDir();
    const image = makeImage({ headered: true });
    fs.writeFileSync(path.join(dir, 'dropped.sfc'), image);
    await page.evaluate((base64) => {
        const transfer = new DataTransfer();
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        transfer.items.add(new File([bytes], 'dropped.sfc'));
        for (const type of ['dragenter', 'dragover', 'drop'])
            document.body.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, image.toString('base64'));
    await expect(page.locator('#Text1')).toHaveValue(JSON.parse(cli(dir, ['list', '--json', 'dropped.sfc']).stdout).names[0]);

    await page.fill('#Text45', 'Yo-Yo');
    await page.press('#Text45', 'Enter');
    expect(cli(dir, ['set', 'dropped.sfc', '45', 'Yo-Yo']).status).toBe(0);
    const saved = await downloadOf(page, '#Savor');
    expect(saved.bytes.equals(fs.readFileSync(path.join(dir, 'dropped.sfc')))).toBe(true);
});

// Where the browser hands out file handles (File System Access API), Save ROM
// writes into the file itself, after reading it again. The handle here is a
// stand-in that keeps the file in the page.
test('an image opened through a file handle is written back into its file', async ({ page }) => {
    const dir = tempDir();
    const image = makeImage({ headered: true });
    // Meanwhile another program changed a byte outside the table.
    const changedMeanwhile = Buffer.from(image);
    changedMeanwhile[0x8000] = 0x42;
    fs.writeFileSync(path.join(dir, 'rom.smc'), changedMeanwhile);
    expect(cli(dir, ['set', 'rom.smc', '36', 'Steak']).status).toBe(0);

    await page.evaluate(([first, second]) => {
        const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
        const versions = [decode(first), decode(second)];
        window.fileReads = 0;
        window.writtenBytes = null;
        const handle = {
            kind: 'file',
            name: 'rom.smc',
            async getFile() {
                const bytes = versions[Math.min(window.fileReads++, 1)];
                return new File([bytes], 'rom.smc');
            },
            async requestPermission() { return 'granted'; },
            async createWritable() {
                const parts = [];
                return {
                    async write(data) { parts.push(new Uint8Array(data)); },
                    async close() {
                        let binary = '';
                        for (const byte of parts.at(-1))
                            binary += String.fromCharCode(byte);
                        window.writtenBytes = btoa(binary);
                    },
                    async abort() {},
                };
            },
        };
        window.showOpenFilePicker = async () => [handle];
    }, [image.toString('base64'), changedMeanwhile.toString('base64')]);
    await page.click('#Romy');
    await expect(page.locator('#romInfo')).toContainText('Save ROM writes into this file');
    await page.fill('#Text36', 'Steak');
    await page.click('#Savor');
    await expect.poll(() => page.evaluate(() => window.writtenBytes !== null)).toBe(true);
    const written = Buffer.from(await page.evaluate(() => window.writtenBytes), 'base64');
    expect(written.equals(fs.readFileSync(path.join(dir, 'rom.smc')))).toBe(true);
    expect(downloads).toHaveLength(0);
});

const SUBSTITUTIONS = "'я': '[B0]'\n'ж': '[91 92]'\n";

// All 49 names: substitution letters, a bracketed code, words YAML 1.1 would
// not read as text unquoted, and a six-letter hero name.
function namesYaml() {
    const names = [
        ['Ramsey', '"Yes"', 'Otto', 'Brin', 'Cole', 'Dax', 'Finn'],
        ['Gwen', 'Hana', 'яB[C2]', 'Ivy', 'Juno', 'Kira', 'Lia'],
        ['Milo', 'Nico', 'Oren', 'Pip', 'Quin', 'Rolf', 'Sven'],
        ['Tao', 'Umi', 'Vin', 'Wu', 'Xan', 'Yori', 'Zed'],
        ['ж.ж', 'Rex', 'Biscut', 'Fang', 'Mutt', 'Scout', 'Tuck'],
        ['Pie', 'Taco', 'Bagel', 'Sushi', 'Waffle', 'Mango', "'010'"],
        ['Boxing', 'Kites', 'Chess', 'Jazz', 'Yoyos', 'Comics', 'Rocks'],
    ];
    let text = '';
    names.forEach((group, g) => {
        text += `${g}:\n`;
        group.forEach((name, n) => { text += `  Name ${n + 1}: ${name}\n`; });
    });
    return text;
}

test('dont_care_names.yml exported and imported, with substitutions, as kestrow-cli', async ({ page }) => {
    const dir = tempDir();
    const image = makeImage();
    fs.writeFileSync(path.join(dir, 'rom.sfc'), image);
    fs.writeFileSync(path.join(dir, 'character_substitutions.yml'), SUBSTITUTIONS);
    fs.writeFileSync(path.join(dir, 'dont_care_names.yml'), namesYaml());
    await openRom(page, 'rom.sfc', image);

    const plain = await downloadOf(page, '#exportYaml');
    expect(plain.name).toBe('dont_care_names.yml');
    expect(plain.bytes.equals(cli(dir, ['export-yaml', 'rom.sfc']).stdout)).toBe(true);

    await page.setInputFiles('#substitutionsFile', {
        name: 'character_substitutions.yml', mimeType: 'application/yaml', buffer: Buffer.from(SUBSTITUTIONS),
    });
    await expect(page.locator('#substitutionsInfo')).toContainText('character_substitutions.yml');
    const substituted = await downloadOf(page, '#exportYaml');
    const expectedExport = cli(dir, ['export-yaml', '--substitutions', 'character_substitutions.yml', 'rom.sfc']).stdout;
    expect(substituted.bytes.equals(expectedExport)).toBe(true);
    expect(substituted.bytes.equals(plain.bytes)).toBe(false);

    await page.setInputFiles('#importYaml', {
        name: 'dont_care_names.yml', mimeType: 'application/yaml', buffer: Buffer.from(namesYaml()),
    });
    await expect(page.locator('#alert')).toBeEmpty();
    const imported = cli(dir, ['import-yaml', '--substitutions', 'character_substitutions.yml', 'rom.sfc', 'dont_care_names.yml']);
    expect(imported.status).toBe(0);
    expect(await pageWarnings(page)).toEqual(cliWarnings(imported.stderr));
    expect(await pageWarnings(page)).toHaveLength(1);
    expect(await boxTexts(page)).toEqual(JSON.parse(cli(dir, ['list', '--json', 'rom.sfc']).stdout).names);
    fs.mkdirSync(path.join(repo, 'docs/images'), { recursive: true });
    await page.screenshot({ path: path.join(repo, 'docs/images/web-kestrow.png'), fullPage: true });
    const saved = await downloadOf(page, '#Savor');
    expect(saved.bytes.equals(fs.readFileSync(path.join(dir, 'rom.sfc')))).toBe(true);

    // Exported again, the file comes back as the project's.
    const again = await downloadOf(page, '#exportYaml');
    expect(again.bytes.equals(cli(dir, ['export-yaml', '--substitutions', 'character_substitutions.yml', 'rom.sfc']).stdout)).toBe(true);
});

test('bad input is refused with a clear message, nothing is downloaded, and the page goes on', async ({ page }) => {
    const dir = tempDir();
    const expectError = async (text) => {
        await expect(page.locator('[role="alert"]')).toContainText(text);
    };

    await openRom(page, 'notes.txt', Buffer.from('not a ROM image at all\n'));
    await expectError('notes.txt: file too short to hold the name table');
    expect(await boxTexts(page)).toEqual(Array(49).fill(''));
    await expect(page.locator('#Savor')).toBeDisabled();

    await openRom(page, 'cut.sfc', makeImage({ size: PLAIN_TABLE + 100 }));
    await expectError('cut.sfc: file too short to hold the name table');
    expect(await boxTexts(page)).toEqual(Array(49).fill(''));

    // A good image opens after them.
    const image = makeImage();
    fs.writeFileSync(path.join(dir, 'rom.sfc'), image);
    await openRom(page, 'rom.sfc', image);
    await expect(page.locator('#alert')).toBeEmpty();
    await expect(page.locator('#Text1')).not.toHaveValue('');

    // A broken YAML file: the message of kestrow-cli, and the image unchanged.
    const broken = '0:\n  Name 1: Ness\n  Name 2: [unclosed\n';
    fs.writeFileSync(path.join(dir, 'broken.yml'), broken);
    const refused = cli(dir, ['import-yaml', 'rom.sfc', 'broken.yml']);
    expect(refused.status).toBe(2);
    const message = refused.stderr.trim().replace(/^kestrow-cli: /, '');
    expect(message).toMatch(/^broken\.yml: line \d+: /);
    const before = await boxTexts(page);
    await page.setInputFiles('#importYaml', { name: 'broken.yml', mimeType: 'application/yaml', buffer: Buffer.from(broken) });
    await expectError(message);
    expect(await boxTexts(page)).toEqual(before);

    // A broken substitutions file is refused when it is chosen.
    await page.setInputFiles('#substitutionsFile', { name: 'subs.yml', mimeType: 'application/yaml', buffer: Buffer.from("'[': '[B0]'\n") });
    await expectError('subs.yml: line 1: ');
    await expect(page.locator('#substitutionsInfo')).toHaveText('No character substitutions.');
    expect(downloads).toHaveLength(0);

    // Still working: the unchanged image saves byte for byte.
    const saved = await downloadOf(page, '#Savor');
    expect(saved.bytes.equals(image)).toBe(true);
});

test('a file without the game\'s title is written only after a yes', async ({ page }) => {
    const image = makeImage({ titled: false });
    await openRom(page, 'other.bin', image);
    await expect(page.locator('#romInfo')).toContainText('does not look like an EarthBound ROM image');
    await page.fill('#Text40', 'Steak');

    const questions = [];
    page.once('dialog', (dialog) => { questions.push(dialog.message()); dialog.dismiss(); });
    await page.click('#Savor');
    await expect.poll(() => questions.length).toBe(1);
    expect(questions[0]).toBe('The file\n\nother.bin\n\ndoes not look like an EarthBound ROM image. Write the names into it anyway?');
    await page.waitForTimeout(300);
    expect(downloads).toHaveLength(0);

    page.once('dialog', (dialog) => { questions.push(dialog.message()); dialog.accept(); });
    const saved = await downloadOf(page, '#Savor');
    expect(questions).toHaveLength(2);
    const dir = tempDir();
    fs.writeFileSync(path.join(dir, 'other.bin'), image);
    expect(cli(dir, ['set', '--force', 'other.bin', '40', 'Steak']).status).toBe(0);
    expect(saved.bytes.equals(fs.readFileSync(path.join(dir, 'other.bin')))).toBe(true);
});

test('hidden keywords show their messages and never touch a file', async ({ page }) => {
    const messages = [];
    page.on('dialog', (dialog) => { messages.push(dialog.message()); dialog.accept(); });

    await page.fill('#Text43', 'Bazz');
    await expect.poll(() => messages).toEqual(['Boom!']);

    // Field 43 reading as exactly a keyword sets it off while the image
    // opens: "Yelk" and two bytes without a character.
    const image = makeImage();
    Buffer.from([0x89, 0x95, 0x9C, 0x9B, 0xFF, 0xFF]).copy(image, PLAIN_TABLE + 6 * 42);
    await openRom(page, 'rom.sfc', image);
    await expect.poll(() => messages.slice(1)).toEqual(['I love Quorra with all my heart forever.']);
    await expect(page.locator('#Text43')).toHaveValue('Yelk');
    messages.length = 0;
    await page.fill('#Text43', 'Bazz');
    await expect.poll(() => messages.length).toBe(3);
    expect(messages.slice(0, 2)).toEqual(['Would you like to erase your ROM?',
        'Are you sure? You will not be able to rescue it. It will be gone permanently.']);
    expect(messages[2]).toContain('never deletes');

    await page.fill('#Text43', 'Drub');
    await expect(page.locator('#Text23')).toHaveValue('Ho-oh ');
    await expect(page).toHaveTitle('Gotta catch em\' all! ~Pok\u00e9mon~');
    await page.fill('#Text43', 'Wemp');
    await expect(page.locator('#Label1')).toHaveText('|\\|3ss');
    await expect(page.locator('#Command2')).toHaveText('4|D|DlY c|-|4nG3s');
    expect(downloads).toHaveLength(0);

    // The image is still open and whole: saving writes just the names.
    const dir = tempDir();
    fs.writeFileSync(path.join(dir, 'rom.sfc'), image);
    const names = await boxTexts(page);
    const expected = JSON.parse(cli(dir, ['list', '--json', 'rom.sfc']).stdout).names;
    for (let k = 1; k <= 49; ++k)
        if (names[k - 1] !== expected[k - 1])
            expect(cli(dir, ['set', 'rom.sfc', String(k), names[k - 1]]).status).toBe(0);
    const saved = await downloadOf(page, '#Savor');
    expect(saved.bytes.equals(fs.readFileSync(path.join(dir, 'rom.sfc')))).toBe(true);
});
