// Shared by the browser tests: the native programs to compare with, inputs
// generated here, and a record of every request a page makes.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = path.join(repoRoot, 'build-web/site');
const nativeBuild = process.env.ZK_NATIVE_BUILD ?? path.join(repoRoot, 'build');

export function nativeProgram(relative) {
    const program = path.join(nativeBuild, relative);
    if (!fs.existsSync(program)) {
        throw new Error(`${program} is missing: build it first (cmake --build --preset default), or set ZK_NATIVE_BUILD`);
    }
    return program;
}

// Runs zumbrel-cli; stdout as a Buffer.
export function zumbrelCli(args, { input, cwd } = {}) {
    const run = spawnSync(nativeProgram('compressor/cli/zumbrel-cli'), args, {
        input, cwd, maxBuffer: 1 << 30,
    });
    if (run.error) {
        throw run.error;
    }
    return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
}

export function tempDir(prefix) {
    return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// Every file under `dir`, as {relative path: Buffer}.
export function readTree(dir) {
    const out = {};
    const walk = (here) => {
        for (const entry of fs.readdirSync(here, { withFileTypes: true })) {
            const full = path.join(here, entry.name);
            if (entry.isDirectory()) {
                walk(full);
            } else {
                out[path.relative(dir, full).split(path.sep).join('/')] = fs.readFileSync(full);
            }
        }
    };
    walk(dir);
    return out;
}

export function writeTree(dir, files) {
    for (const [relative, content] of Object.entries(files)) {
        const full = path.join(dir, relative);
        fs.mkdirSync(path.dirname(full), { recursive: true });
        fs.writeFileSync(full, content);
    }
}

// A small deterministic generator (xorshift), so that a failure can be
// repeated.
export function rng(seed) {
    let state = seed >>> 0 || 1;
    return () => {
        state ^= state << 13;
        state >>>= 0;
        state ^= state >>> 17;
        state ^= state << 5;
        state >>>= 0;
        return state / 2 ** 32;
    };
}

const words = [
    'the', 'that', 'you', 'and', 'in the', 'of the', 'to', 'is', 'it', 'this', 'there',
    'I', 'have', 'what', 'with', 'your', 'for', 'Ness', 'Paula', 'Onett', 'dog', 'meteor',
    'something', 'really', 'please', 'come', 'back', 'here', "don't", "I'm", 'going',
    'town', 'about', 'want', 'know', 'think', 'time', 'would', 'could', 'should', 'people',
    'everyone', 'strange', 'happened', 'night', 'again', 'house', 'mother', 'father',
    'thank', 'you very much', 'okay', 'right', 'little', 'great', 'hamburger', 'cookie',
];

// English-like script text of about `length` characters, with line breaks,
// punctuation, an occasional typed code and a translation's bracket letter.
export function scriptText(length, seed) {
    const next = rng(seed);
    const pick = (list) => list[Math.floor(next() * list.length)];
    let out = '';
    while (out.length < length) {
        const sentence = [];
        const count = 3 + Math.floor(next() * 9);
        for (let i = 0; i < count; ++i) {
            sentence.push(pick(words));
        }
        out += `@${sentence.join(' ')}${pick(['.', '!', '?', '...', ','])}`;
        const r = next();
        if (r < 0.1) {
            out += '[03]';
        } else if (r < 0.15) {
            out += '[1C 02 01]';
        } else if (r < 0.18) {
            out += '[91 A3]';
        }
        out += next() < 0.4 ? '\n' : ' ';
    }
    return out;
}

// A CoilSnake-like project: a main file that sends each text to its place,
// data files with dialogue, a flyover text named by a data write, text
// handed to assembly, menu options, a comment that decides, CR LF line ends
// and a byte-order mark.
export function generatedProject(seed, files = 4, labelsPerFile = 12) {
    const next = rng(seed);
    const project = {};
    let main = '// The texts, each sent to its place\n';
    for (let f = 0; f < files; ++f) {
        const module = `data_${String(f).padStart(2, '0')}`;
        let source = f === 1 ? '\ufeff' : '';
        source += `// ${module}: dialogue\n`;
        for (let l = 0; l < labelsPerFile; ++l) {
            const label = `l_${f}_${l}`;
            const text = scriptText(60 + Math.floor(next() * 200), seed * 100 + f * 31 + l)
                .replace(/"/g, '').split('\n').filter((line) => line.length);
            if (l === 0 && f === 0) {
                source += `Flyover1:\n    "The year 199X in the small town of Onett" eob\n`;
                main += `ROM[0xC49EA4] = "[{e(${module}.Flyover1)}]"\n`;
            }
            if (l === 1 && f === 0) {
                source += `coffee:\n    "Something happened in the night" eob\n`;
                main += `_asmptr(0xC49DBD, ${module}.coffee)\n`;
            }
            if (l === 2) {
                source += '// zumbrel: raw\n';
            }
            source += `${label}:\n`;
            for (const line of text) {
                source += `    "${line}"\n`;
            }
            if (l === 3) {
                source += '    "[19 02]Deposit in the bank[02][19 02]Nothing, really[02]"\n';
            }
            source += l % 3 === 0 ? '    next\n    end\n' : '    eob\n';
            main += `ROM[0x${(0xC50000 + f * 0x1000 + l * 4).toString(16).toUpperCase()}] = goto(${module}.${label})\n`;
        }
        if (f === 2) {
            source = source.replace(/\n/g, '\r\n');
        }
        project[`ccscript/${module}.ccs`] = Buffer.from(source, 'utf8');
    }
    project['ccscript/main.ccs'] = Buffer.from(main, 'utf8');
    project['Project.snake'] = Buffer.from('# not CCScript: left out\n');
    return project;
}

// Records every URL a page requests; `siteOnly()` lists those that are not
// files of the site itself.
export function recordRequests(page, baseURL) {
    const urls = [];
    page.on('request', (request) => urls.push(request.url()));
    page.context().on('request', (request) => urls.push(request.url()));
    return {
        urls,
        foreign() {
            return [...new Set(urls)].filter((url) => {
                if (url.startsWith('blob:') || url.startsWith('data:')) {
                    return false;
                }
                const parsed = new URL(url);
                if (parsed.origin !== new URL(baseURL).origin) {
                    return true;
                }
                const file = decodeURIComponent(parsed.pathname).replace(/^\//, '') || 'index.html';
                return !fs.existsSync(path.join(siteDir, file));
            });
        },
    };
}
