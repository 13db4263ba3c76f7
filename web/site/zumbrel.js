// Zumbrel's page: the main window's job on a text box, and a CoilSnake
// project panel. The work is done by the compressor core in a worker; this
// script only moves text, files and results between it and the page.
import { zipSync } from './fflate.js';

const $ = (id) => document.getElementById(id);
const alertBox = $('alert');
const fred = $('Fred');
const compressButton = $('Command1');
const aboutButton = $('Command2');
const bar = $('ProgressBar1');
const textStatus = $('textStatus');

// ---- The worker, and one request to it at a time per kind of job.

const worker = new Worker(new URL('./zumbrel-worker.js', import.meta.url), { type: 'module' });
let nextId = 1;
const waiting = new Map();
worker.onmessage = (event) => {
    const pending = waiting.get(event.data.id);
    if (pending) {
        waiting.delete(event.data.id);
        pending.resolve(event.data);
    }
};
worker.onerror = (event) => {
    showError(`The compressor could not be started: ${event.message || 'the worker failed to load'}.`);
    for (const pending of waiting.values()) {
        pending.resolve({ error: 'The compressor could not be started.' });
    }
    waiting.clear();
};
function ask(message, transfer = []) {
    const id = nextId++;
    return new Promise((resolve) => {
        waiting.set(id, { resolve });
        worker.postMessage({ id, ...message }, transfer);
    });
}

function showError(message) {
    alertBox.textContent = message;
}
function clearError() {
    alertBox.textContent = '';
}

// ---- The main window's job.

const chime = new Audio('Finished.wav');
chime.preload = 'none';
// The text before the last compression, while the box still holds its
// result: Ctrl+Z brings it back.
let undo = null;
let compressing = false;

function playChime() {
    chime.currentTime = 0;
    chime.play().catch(() => {
        // A browser that allows no sound without a gesture keeps quiet.
    });
}

async function compress() {
    if (compressing) {
        return;
    }
    compressing = true;
    clearError();
    compressButton.disabled = true;
    fred.readOnly = true;
    bar.value = 0;
    // No steps to show while the core works: the bar moves on its own.
    bar.removeAttribute('value');
    textStatus.textContent = 'Compressing…';
    const before = fred.value;
    const answer = await ask({ kind: 'compress', text: before });
    fred.readOnly = false;
    compressButton.disabled = false;
    compressing = false;
    if (answer.error) {
        bar.value = 0;
        textStatus.textContent = '';
        showError(`Compress failed: ${answer.error}. The text is as it was.`);
        return;
    }
    // As the window: the text is written once, whole, and only when it changed.
    if (answer.changed) {
        const selectionAtEnd = fred.selectionStart === before.length;
        fred.value = answer.text;
        undo = { before, after: answer.text };
        if (selectionAtEnd) {
            fred.selectionStart = fred.selectionEnd = answer.text.length;
        }
    }
    bar.value = bar.max;
    textStatus.textContent = answer.changed ? 'Compressed.' : 'Nothing to compress.';
    playChime();
}

function undoCompression() {
    if (!undo || fred.value !== undo.after) {
        return false;
    }
    fred.value = undo.before;
    fred.selectionStart = fred.selectionEnd = undo.before.length;
    undo = null;
    bar.value = 0;
    textStatus.textContent = 'The last compression is undone.';
    return true;
}

function insertLineBreak() {
    // execCommand keeps the browser's own undo for typing; setRangeText is
    // the fallback where it is gone.
    if (!document.execCommand || !document.execCommand('insertText', false, '\n')) {
        fred.setRangeText('\n', fred.selectionStart, fred.selectionEnd, 'end');
        fred.dispatchEvent(new Event('input', { bubbles: true }));
    }
}

fred.addEventListener('keydown', (event) => {
    if (event.isComposing) {
        // Enter ends an input method's composition; it compresses nothing.
        return;
    }
    if (event.key === 'Enter' && !event.altKey && !event.shiftKey) {
        event.preventDefault();
        if (event.ctrlKey || event.metaKey) {
            if (!fred.readOnly) {
                insertLineBreak();
            }
        } else {
            compress();
        }
        return;
    }
    if ((event.ctrlKey || event.metaKey) && !event.shiftKey && event.key.toLowerCase() === 'z') {
        if (undoCompression()) {
            event.preventDefault();
        }
    }
});
fred.addEventListener('input', () => {
    if (undo && fred.value !== undo.after) {
        undo = null;
    }
});
compressButton.addEventListener('click', compress);

// ---- About.

const about = $('Form2');
aboutButton.addEventListener('click', () => about.showModal());

// ---- The project panel.

const folderInput = $('projectFolder');
const optimalBox = $('optimal');
const expandBox = $('expand');
const dictionaryChoice = $('dictionary');
const projectButton = $('compressProject');
const projectStatus = $('projectStatus');
const projectBar = $('projectProgress');
const projectResult = $('projectResult');
const writeBackButton = $('writeBack');
const zipButton = $('downloadZip');
const canWriteFolders = typeof window.showDirectoryPicker === 'function';

// The last run: the files as read, and what changed.
let lastRun = null;

function rootOf(files) {
    const first = files[0]?.webkitRelativePath ?? '';
    return first.split('/')[0] || 'project';
}

// Where a tuned dictionary goes: dictionary.ccs at the top of the project's
// script folder ("ccscript", else the first "ccscript-..." in any case), as
// the README's example puts it, so that the build compiles it.
function tuneTargetOf(paths, root) {
    const isScriptFolder = (name) => /^ccscript(-.*)?$/i.test(name);
    if (!isScriptFolder(root)) {
        const folders = paths.map((path) => path.split('/')).filter((parts) => parts.length === 3)
            .map((parts) => parts[1]).filter(isScriptFolder).sort();
        const folder = folders.includes('ccscript') ? 'ccscript' : folders[0];
        if (folder) {
            return `${root}/${folder}/dictionary.ccs`;
        }
    }
    return `${root}/dictionary.ccs`;
}

function updateProjectControls() {
    const any = folderInput.files.length > 0;
    projectButton.disabled = !any;
    expandBox.disabled = dictionaryChoice.value === 'tune';
    optimalBox.disabled = expandBox.checked;
    if (expandBox.disabled) {
        expandBox.checked = false;
    }
    projectButton.textContent = expandBox.checked ? 'Expand project' : 'Compress project';
}
for (const control of [folderInput, optimalBox, expandBox, dictionaryChoice]) {
    control.addEventListener('change', () => {
        updateProjectControls();
        if (control === folderInput) {
            projectResult.hidden = true;
            lastRun = null;
            const count = [...folderInput.files].filter((file) => file.name.toLowerCase().endsWith('.ccs')).length;
            projectStatus.textContent = folderInput.files.length
                ? `${count} .ccs file${count === 1 ? '' : 's'} in ${rootOf(folderInput.files)}.`
                : '';
        }
    });
}

async function readProject(files) {
    const read = [];
    for (const file of files) {
        const path = file.webkitRelativePath || file.name;
        if (!path.toLowerCase().endsWith('.ccs')) {
            continue;
        }
        try {
            read.push({ path, bytes: new Uint8Array(await file.arrayBuffer()) });
        } catch (error) {
            throw new Error(`${path}: cannot be read (${error.message || error.name}).`);
        }
    }
    return read;
}

function percent(before, after) {
    return before === 0 ? '0.0' : ((100 * (before - after)) / before).toFixed(1);
}

function cell(row, text, className) {
    const td = document.createElement('td');
    td.textContent = text;
    if (className) {
        td.className = className;
    }
    row.append(td);
    return td;
}

function showProject(result, root) {
    const body = $('projectFiles').tBodies[0];
    const foot = $('projectFiles').tFoot;
    body.replaceChildren();
    foot.replaceChildren();
    const leftAlone = $('leftAlone');
    leftAlone.replaceChildren();
    for (const file of result.files) {
        const row = body.insertRow();
        row.dataset.path = file.path;
        cell(row, file.path, 'mono');
        if (file.dictionaryFile) {
            cell(row, '', 'number');
            cell(row, '', 'number');
            cell(row, 'dictionary', 'number');
        } else if (file.notCompiled) {
            cell(row, '', 'number');
            cell(row, '', 'number');
            cell(row, 'not compiled', 'number');
        } else {
            cell(row, file.before.toLocaleString('en'), 'number');
            cell(row, file.after.toLocaleString('en'), 'number');
            cell(row, `${percent(file.before, file.after)}%`, 'number');
        }
        cell(row, file.changed ? 'yes' : '');
        for (const label of file.leftAlone) {
            const item = document.createElement('li');
            item.textContent = `${label.file}:${label.line} ${label.label}: ${label.reason}`;
            leftAlone.append(item);
        }
    }
    if (!leftAlone.children.length) {
        const item = document.createElement('li');
        item.textContent = 'none';
        leftAlone.append(item);
    }
    const total = foot.insertRow();
    cell(total, 'total');
    cell(total, result.before.toLocaleString('en'), 'number');
    cell(total, result.after.toLocaleString('en'), 'number');
    cell(total, `${percent(result.before, result.after)}%`, 'number');
    const changed = result.files.filter((file) => file.changed).length;
    cell(total, `${changed} file${changed === 1 ? '' : 's'}`);
    const notes = $('projectNotes');
    notes.textContent = result.notes.join('\n').trim();
    notes.hidden = !notes.textContent;
    writeBackButton.hidden = !changed || !canWriteFolders;
    zipButton.hidden = !changed || canWriteFolders;
    projectResult.hidden = false;
    projectStatus.textContent = changed
        ? `${changed} file${changed === 1 ? '' : 's'} of ${root} changed; nothing is written until you save.`
        : `Nothing in ${root} changes.`;
}

async function runProject() {
    const files = [...folderInput.files];
    if (!files.length) {
        return;
    }
    clearError();
    lastRun = null;
    projectResult.hidden = true;
    projectButton.disabled = true;
    projectBar.removeAttribute('value');
    projectStatus.textContent = 'Reading the files…';
    const root = rootOf(files);
    try {
        let read;
        try {
            read = await readProject(files);
        } catch (error) {
            throw new Error(`${error.message} Nothing was changed.`);
        }
        if (!read.length) {
            throw new Error(`There is no .ccs file in ${root}. Choose the project's folder or its ccscript folder.`);
        }
        const options = {
            optimal: optimalBox.checked,
            expand: expandBox.checked,
            dictionary: dictionaryChoice.value,
            tuneTarget: tuneTargetOf(read.map((file) => file.path), root),
        };
        projectStatus.textContent = expandBox.checked ? 'Expanding…' : 'Compressing…';
        // The worker gets copies: the originals stay here, to check the
        // folder against before writing into it.
        const answer = await ask({
            kind: 'project',
            files: read.map((file) => ({ path: file.path, bytes: file.bytes.slice() })),
            options,
        });
        if (answer.error || answer.result?.error) {
            throw new Error(`The project could not be processed: ${answer.error || answer.result.error}. Nothing was changed.`);
        }
        const result = answer.result;
        if (!result.ok) {
            const lines = result.errors.map((error) => `• ${error}`).join('\n');
            throw new Error(`${root} was left as it is, nothing is written:\n${lines}`);
        }
        lastRun = { root, result, originals: new Map(read.map((file) => [file.path, file.bytes])) };
        showProject(result, root);
        projectBar.value = projectBar.max;
    } catch (error) {
        projectBar.value = 0;
        projectStatus.textContent = '';
        showError(error.message);
    } finally {
        projectButton.disabled = !folderInput.files.length;
    }
}
projectButton.addEventListener('click', runProject);

function changedFiles() {
    return lastRun.result.files.filter((file) => file.changed);
}

function relative(path) {
    return path.slice(lastRun.root.length + 1);
}

function sameBytes(a, b) {
    if (a.length !== b.length) {
        return false;
    }
    for (let i = 0; i < a.length; ++i) {
        if (a[i] !== b[i]) {
            return false;
        }
    }
    return true;
}

async function fileHandleAt(folder, path, create) {
    const parts = path.split('/');
    let here = folder;
    for (const part of parts.slice(0, -1)) {
        here = await here.getDirectoryHandle(part, { create });
    }
    return here.getFileHandle(parts.at(-1), { create });
}

// Writes the changed files into the folder the user picks, after checking
// that it holds the files as they were read; otherwise nothing is written.
async function writeBack() {
    if (!lastRun) {
        return;
    }
    clearError();
    const files = changedFiles();
    const { root } = lastRun;
    if (!window.confirm(`Write ${files.length} changed file${files.length === 1 ? '' : 's'} into the folder ${root}? Choose that same folder in the next dialog.`)) {
        return;
    }
    let folder;
    try {
        folder = await window.showDirectoryPicker({ id: 'zumbrel-project', mode: 'readwrite' });
    } catch (error) {
        if (error.name !== 'AbortError') {
            showError(`The folder could not be opened: ${error.message}. Nothing was written.`);
        }
        return;
    }
    writeBackButton.disabled = true;
    try {
        // Every file is checked before the first one is written.
        const targets = [];
        for (const file of files) {
            const original = lastRun.originals.get(file.path);
            let handle;
            try {
                handle = await fileHandleAt(folder, relative(file.path), original === undefined);
                if (original !== undefined) {
                    const now = new Uint8Array(await (await handle.getFile()).arrayBuffer());
                    if (!sameBytes(now, original)) {
                        throw new Error('it is not the file that was read');
                    }
                }
            } catch (error) {
                throw new Error(`${file.path} in the folder chosen (${folder.name}) differs from the one compressed: ${error.message}. Choose the folder ${root} itself, unchanged since it was read. Nothing was written.`);
            }
            targets.push({ handle, bytes: file.bytes });
        }
        let written = 0;
        for (const target of targets) {
            // A writable stream goes to a copy that replaces the file only
            // when closed: a file is written whole or not at all.
            const stream = await target.handle.createWritable();
            await stream.write(target.bytes);
            await stream.close();
            ++written;
        }
        projectStatus.textContent = `${written} file${written === 1 ? '' : 's'} written into ${folder.name}.`;
        lastRun = null;
        writeBackButton.hidden = true;
    } catch (error) {
        showError(error.message);
    } finally {
        writeBackButton.disabled = false;
    }
}
writeBackButton.addEventListener('click', writeBack);

// Elsewhere: the changed files as one .zip, with their paths inside the
// chosen folder.
function downloadZip() {
    if (!lastRun) {
        return;
    }
    const entries = {};
    for (const file of changedFiles()) {
        entries[relative(file.path)] = [file.bytes, { level: 6 }];
    }
    const blob = new Blob([zipSync(entries)], { type: 'application/zip' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `${lastRun.root}-compressed.zip`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
    projectStatus.textContent = `Unpack ${link.download} into the folder ${lastRun.root} to replace its files.`;
}
zipButton.addEventListener('click', downloadZip);

// ---- Ready.

updateProjectControls();
ask({ kind: 'version' }).then((answer) => {
    if (!answer.error) {
        compressButton.disabled = false;
        document.body.dataset.ready = 'true';
    }
});
