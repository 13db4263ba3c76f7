// Benchmark (not a test): compressing 1 MB of script text in table order in
// the page's worker against the native zumbrel-cli, interleaved in one run,
// and the size of the site gzipped. Run after scripts/web.sh --build-only
// and a native build:  node bench/bench.mjs [runs]
import { chromium } from '@playwright/test';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { nativeProgram, scriptText, siteDir, tempDir } from '../tests/helpers.mjs';

const runs = Number(process.argv[2] ?? 7);
const port = 8174;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const range = (values) => `${Math.min(...values).toFixed(1)}–${Math.max(...values).toFixed(1)} ms (median ${median(values).toFixed(1)})`;

// The site, gzipped file by file at the highest level, as a static host
// that compresses would send it.
let raw = 0;
let gzipped = 0;
for (const name of fs.readdirSync(siteDir)) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
}
console.log(`site: ${fs.readdirSync(siteDir).length} files, ${(raw / 1024).toFixed(0)} KiB, gzipped ${(gzipped / 1024).toFixed(0)} KiB (${gzipped} bytes)`);

const text = scriptText(1 << 20, 1);
const dir = tempDir('zumbrel-bench-');
const input = path.join(dir, 'script.txt');
fs.writeFileSync(input, text);
const cli = nativeProgram('compressor/cli/zumbrel-cli');
const nativeResult = spawnSync(cli, [input], { maxBuffer: 1 << 28 }).stdout.toString('utf8');

const server = spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', String(port), '-d', siteDir], { stdio: 'ignore' });
try {
    await new Promise((resolve) => setTimeout(resolve, 800));
    const browser = await chromium.launch({ executablePath: process.env.ZK_CHROMIUM ?? '/usr/lib/chromium/chromium' });
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${port}/zumbrel.html`);
    await page.evaluate(() => {
        window.benchWorker = new Worker('zumbrel-worker.js', { type: 'module' });
        window.benchAsk = (message) => new Promise((resolve) => {
            window.benchWorker.onmessage = (event) => resolve(event.data);
            window.benchWorker.postMessage(message);
        });
        return window.benchAsk({ id: 0, kind: 'version' });
    });
    const page_ = [];
    const worker = [];
    const native = [];
    for (let run = 0; run <= runs; ++run) {
        // The native program writes to /dev/null: a pipe into this script
        // would time node's reading of it too.
        const sink = fs.openSync('/dev/null', 'w');
        const started = process.hrtime.bigint();
        const out = spawnSync(cli, [input], { stdio: ['ignore', sink, 'inherit'] });
        const nativeMs = Number(process.hrtime.bigint() - started) / 1e6;
        fs.closeSync(sink);
        const answer = await page.evaluate(async (value) => {
            const started = performance.now();
            const answer = await window.benchAsk({ id: 1, kind: 'compress', text: value });
            return { total: performance.now() - started, worker: answer.milliseconds, text: answer.text };
        }, text);
        if (answer.text !== nativeResult || out.status !== 0) {
            throw new Error('the page and zumbrel-cli disagree');
        }
        if (run > 0) { // the first run of each warms up
            native.push(nativeMs);
            page_.push(answer.total);
            worker.push(answer.worker);
        }
    }
    await browser.close();
    console.log(`1 MiB of script text, table order, ${runs} runs each, interleaved:`);
    console.log(`  zumbrel-cli (whole process)         ${range(native)}`);
    console.log(`  page's worker (core only)           ${range(worker)}`);
    console.log(`  page -> worker -> page (with copies)  ${range(page_)}`);
    console.log(`  ratio, medians: worker core ${(median(worker) / median(native)).toFixed(2)} x, round trip ${(median(page_) / median(native)).toFixed(2)} x the native program`);
} finally {
    server.kill();
    fs.rmSync(dir, { recursive: true, force: true });
}
