// Kestrow's page: the 49 "Don't Care" names of a ROM image, read and written
// by the name editor's core compiled to WebAssembly (kestrow_core.mjs). This
// file only moves bytes and texts between the page and the core.
import createKestrowCore from './kestrow_core.mjs';

const FIELD_COUNT = 49;
const TWIPS_PER_PIXEL = 15;
const TITLE = 'Kestrow';

// Label1 to Label7 with their captions and twips (left, top, width, height).
const GROUP_LABELS = [
    ['Ness:', 120, 240, 495, 255],
    ['Paula:', 1680, 240, 615, 255],
    ['Jeff:', 3240, 240, 495, 255],
    ['Poo:', 4800, 240, 615, 255],
    ['King:', 120, 1800, 495, 255],
    ['Favorite Food:', 120, 2400, 1095, 255],
    ['Favorite Thing:', 120, 3000, 1215, 255],
];
const GROUP_NAMES = GROUP_LABELS.map(([caption]) => caption.slice(0, -1));

// Where name box k (1 to 49) sits, in twips: the four heroes' groups are
// blocks of two columns (the first box right of the label, three down the
// left column, three down the right), the three lists below single rows.
function boxTwips(k) {
    if (k <= 28) {
        const group = Math.floor((k - 1) / 7);
        const i = (k - 1) % 7;
        const leftColumn = 120 + 1560 * group;
        const rightColumn = leftColumn + 720;
        let left = rightColumn;
        let top = 240;
        if (i >= 1 && i <= 3) {
            left = leftColumn;
            top = 240 + 360 * i;
        } else if (i >= 4) {
            top = 240 + 360 * (i - 3);
        }
        const tall = [4, 12, 16, 22, 23, 26, 28].includes(k);
        return [left, top, 735, tall ? 405 : 375];
    }
    const group = Math.floor((k - 29) / 7);
    const i = (k - 29) % 7;
    return [120 + 840 * i, 2040 + 600 * group, 855, 285];
}

// The Tab order of the window: the heroes, Apply Changes, King, Favorite
// Food's last five boxes before its first two, Favorite Thing.
const TAB_ORDER = [
    ...range(1, 28), 'apply', ...range(29, 35), ...range(38, 42), 36, 37, ...range(43, 49),
];

function range(first, last) {
    return Array.from({ length: last - first + 1 }, (_, i) => first + i);
}

function place(element, [left, top, width, height]) {
    element.style.left = `${left / TWIPS_PER_PIXEL}px`;
    element.style.top = `${top / TWIPS_PER_PIXEL}px`;
    element.style.width = `${width / TWIPS_PER_PIXEL}px`;
    element.style.height = `${height / TWIPS_PER_PIXEL}px`;
}

const $ = (id) => document.getElementById(id);
const frame = $('Frame1');
const applyButton = $('Command2');
const saveButton = $('Savor');
const romInput = $('Romy');
const alertBox = $('alert');
const warningList = $('warnings');
const romInfo = $('romInfo');
const caption = $('Form1Caption');

const labels = GROUP_LABELS.map(([text, ...twips], i) => {
    const label = document.createElement('label');
    label.id = `Label${i + 1}`;
    label.textContent = text;
    place(label, twips);
    frame.append(label);
    return label;
});

const boxes = range(1, FIELD_COUNT).map((k) => {
    const box = document.createElement('input');
    box.type = 'text';
    box.id = `Text${k}`;
    box.maxLength = 6;
    box.spellcheck = false;
    box.autocomplete = 'off';
    box.setAttribute('aria-label', `${GROUP_NAMES[Math.floor((k - 1) / 7)]} ${((k - 1) % 7) + 1}`);
    place(box, boxTwips(k));
    frame.append(box);
    return box;
});
const nameBox = (k) => boxes[k - 1];
const favoriteThingBox = nameBox(43);
TAB_ORDER.forEach((item, i) => {
    (item === 'apply' ? applyButton : nameBox(item)).tabIndex = i + 1;
});
// Labels point at the first box of their group.
labels.forEach((label, i) => { label.htmlFor = `Text${7 * i + 1}`; });

// What is open: the image's bytes as they are in the page, its file name, the
// handle to write it back through (File System Access API) when the browser
// gave one, and whether the user agreed to write into a file that does not
// look like an EarthBound image.
const state = {
    image: null,
    name: '',
    handle: null,
    untitledAllowed: false,
    substitutions: null,
    substitutionsName: '',
};
let core = null;

function setCaption(text) {
    caption.textContent = text;
    document.title = text;
}

function showError(message) {
    alertBox.textContent = message;
}

function clearMessages() {
    alertBox.textContent = '';
    warningList.replaceChildren();
}

function showWarnings(warnings) {
    warningList.replaceChildren(...warnings.map((text) => {
        const item = document.createElement('li');
        item.textContent = `warning: ${text}`;
        return item;
    }));
}

function describe(table) {
    const bytes = state.image.length.toLocaleString('en');
    const layout = table.headered ? 'with a copier header' : 'without a copier header';
    const at = `0x${table.tableOffset.toString(16).toUpperCase()}`;
    const looks = table.titled ? '' : ' It does not look like an EarthBound ROM image (no "EARTH BOUND" at 0xFFC0 or 0x101C0).';
    const where = state.handle ? 'Save ROM writes into this file.' : 'Save ROM downloads the changed image under this name.';
    return `${state.name}: ${bytes} bytes, ${layout}, names at ${at}. ${where}${looks}`;
}

function enableCommands() {
    const open = state.image !== null;
    applyButton.disabled = !core;
    saveButton.disabled = !core || !open;
    $('exportYaml').disabled = !core || !open;
    $('importYaml').disabled = !core || !open;
}

// Fills the boxes one after the other, as Load ROM does: filling Text43 runs
// its keyword check before Text44 to Text49 are filled.
function fillBoxes(names, checkKeywords) {
    for (let k = 1; k <= FIELD_COUNT; ++k) {
        nameBox(k).value = names[k - 1];
        if (k === 43 && checkKeywords)
            favoriteThingChanged();
    }
}

function boxNames() {
    return boxes.map((box) => box.value);
}

async function bytesOf(file) {
    return new Uint8Array(await file.arrayBuffer());
}

// Opens an image: reads all of it, and shows its names only when the core
// could read the table. A file that is refused leaves the page as it was.
async function openImage(file, handle) {
    clearMessages();
    let bytes;
    try {
        bytes = await bytesOf(file);
    } catch (e) {
        showError(`The names could not be loaded from ${file.name}: ${e.message}`);
        return;
    }
    const table = core.readNames(bytes, file.name);
    if (!table.ok) {
        showError(`The names could not be loaded from:\n${table.error}`);
        return;
    }
    Object.assign(state, { image: bytes, name: file.name, handle, untitledAllowed: false });
    romInfo.textContent = describe(table);
    enableCommands();
    fillBoxes(table.names, true);
}

// Apply Changes: the boxes into the open image, as the window writes them.
function applyBoxes(base) {
    const result = core.applyNames(base, state.name, boxNames());
    if (!result.ok) {
        showError(`The names could not be written to:\n${result.error}`);
        return null;
    }
    showWarnings(result.warnings);
    return result;
}

function noImage() {
    showError('No ROM has been loaded yet, so there is no file to write the names into.\n\nOpen a ROM image first.');
}

function applyClicked() {
    clearMessages();
    if (!state.image) {
        noImage();
        return;
    }
    const result = applyBoxes(state.image);
    if (result)
        state.image = result.image;
}

function download(bytes, name, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.style.display = 'none';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// Save ROM: the boxes into the image, then the image into its file. Through
// a handle the file is read again first, so that only the names change in
// whatever the file holds now; without one the image is downloaded.
async function saveClicked() {
    clearMessages();
    if (!state.image) {
        noImage();
        return;
    }
    saveButton.disabled = true;
    try {
        let base = state.image;
        if (state.handle) {
            if ((await state.handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
                showError(`The names could not be written to:\n${state.name}: the browser was not allowed to write to the file`);
                return;
            }
            base = await bytesOf(await state.handle.getFile());
        }
        const result = applyBoxes(base);
        if (!result)
            return;
        if (!result.titled && !state.untitledAllowed) {
            const question = `The file\n\n${state.name}\n\ndoes not look like an EarthBound ROM image. Write the names into it anyway?`;
            if (!window.confirm(question))
                return;
            state.untitledAllowed = true;
        }
        if (state.handle) {
            // The browser writes into a copy and puts it in place on close,
            // so the file is never left half written.
            const writable = await state.handle.createWritable();
            try {
                await writable.write(result.image);
                await writable.close();
            } catch (e) {
                await writable.abort().catch(() => {});
                throw e;
            }
        } else {
            download(result.image, state.name, 'application/octet-stream');
        }
        state.image = result.image;
    } catch (e) {
        showError(`The names could not be written to:\n${state.name}: ${e.message}`);
    } finally {
        enableCommands();
    }
}

async function substitutionsChosen() {
    clearMessages();
    const file = $('substitutionsFile').files[0];
    if (!file)
        return;
    const bytes = await bytesOf(file);
    const checked = core.checkSubstitutions(bytes, file.name);
    $('substitutionsFile').value = '';
    if (!checked.ok) {
        showError(`The character substitutions could not be read:\n${checked.error}`);
        return;
    }
    state.substitutions = bytes;
    state.substitutionsName = file.name;
    $('substitutionsInfo').textContent = `Character substitutions from ${file.name}.`;
    $('forgetSubstitutions').disabled = false;
}

function forgetSubstitutions() {
    state.substitutions = null;
    state.substitutionsName = '';
    $('substitutionsInfo').textContent = 'No character substitutions.';
    $('forgetSubstitutions').disabled = true;
}

function exportClicked() {
    clearMessages();
    if (!state.image) {
        noImage();
        return;
    }
    const result = core.exportYaml(state.image, state.name, state.substitutions, state.substitutionsName);
    if (!result.ok) {
        showError(`The names could not be exported:\n${result.error}`);
        return;
    }
    download(result.yaml, 'dont_care_names.yml', 'application/yaml');
}

// Import: all 49 fields from the file into the open image, after the core
// checked all of it; the boxes then show the image's names.
async function importChosen() {
    clearMessages();
    const input = $('importYaml');
    const file = input.files[0];
    input.value = '';
    if (!file || !state.image)
        return;
    const yaml = await bytesOf(file);
    const result = core.importYaml(state.image, state.name, yaml, file.name,
                                   state.substitutions, state.substitutionsName);
    if (!result.ok) {
        showError(`The names could not be imported:\n${result.error}`);
        return;
    }
    state.image = result.image;
    showWarnings(result.warnings);
    fillBoxes(result.names, false);
}

// The window's hidden keywords in Text43. None of them touches a file.
function favoriteThingChanged() {
    const text = () => favoriteThingBox.value;
    if (text() === 'Wemp') {
        const captions = ['|\\|3ss', '|D4uL4', '_|3fF', '|D0o', '|c1|\\|G', 'f4\\/0r1t3 f0oD',
                          'f4\\/0r1t3 t|-|4|\\|g'];
        labels.forEach((label, i) => { label.textContent = captions[i]; });
        applyButton.textContent = '4|D|DlY c|-|4nG3s';
        setCaption('WHAHAHA I have h4x0r3d your butt off!!');
        $('fFile').textContent = 'f1L3';
        $('Frame1Caption').textContent = 'd0|\\|t c4r3';
    }
    if (text() === 'Drub') {
        const names = ['Pichu ', 'Golem ', 'Zubat ', 'Ekans ', 'Arbok ', 'Unown ', 'Paras ',
                       'Gloom ', 'Abra  ', 'Ditto ', 'Yanma ', 'Muk   ', 'Aipom ', 'Magby ',
                       'Jynx  ', 'Natu  ', 'Xatu  ', 'Seel  ', 'Eevee ', 'Doduo ', 'Entei ',
                       'Lugia ', 'Ho-oh ', 'Mew   ', 'Ash   ', 'Misty ', 'Brock ', 'Lance '];
        names.forEach((name, i) => { nameBox(i + 1).value = name; });
        setCaption('Gotta catch em\' all! ~Pok\u00e9mon~');
    }
    if (text() === 'Klomp')
        setCaption('Drink milk! You flatter wit your jibba-jabber, foo!');
    if (text() === 'Lurf') {
        frame.style.backgroundColor = '#000';
        labels.forEach((label) => { label.style.color = '#f0f'; });
        labels.forEach((label) => { label.style.backgroundColor = '#000'; });
        setCaption('Edisnoom ot emoclew...');
    }
    if (text() === 'Pimbo')
        window.alert('One day I will be on the staff of a big EarthBound fan site.');
    if (text() === 'Bazz')
        hiddenBazz();
    if (text() === 'Yelk')
        window.alert('I love Quorra with all my heart forever.');
}

// The window offers to delete the ROM; the page asks the same questions and
// deletes nothing.
function hiddenBazz() {
    const notThought = 'No...I didn\'t think so.';
    if (!state.image) {
        window.alert('Boom!');
        return;
    }
    if (!window.confirm('Would you like to erase your ROM?')) {
        window.alert(notThought);
        return;
    }
    if (!window.confirm('Are you sure? You will not be able to rescue it. It will be gone permanently.')) {
        window.alert(notThought);
        return;
    }
    window.alert('Nothing was erased: this page never deletes a file. Your ROM image is as it was.');
}

async function romClicked(event) {
    // Where the browser can write files back, open through its picker to get
    // a handle to the file; elsewhere the file input opens a copy.
    if (!window.showOpenFilePicker)
        return;
    event.preventDefault();
    let handle;
    try {
        [handle] = await window.showOpenFilePicker({
            types: [{ description: 'ROM images', accept: { 'application/octet-stream': ['.smc', '.sfc', '.fic'] } }],
        });
    } catch (e) {
        if (e.name !== 'AbortError')
            showError(`The file could not be opened: ${e.message}`);
        return;
    }
    await openImage(await handle.getFile(), handle);
}

function wireDropping() {
    let depth = 0;
    const hasFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
    document.addEventListener('dragenter', (event) => {
        if (!hasFiles(event))
            return;
        event.preventDefault();
        ++depth;
        document.body.classList.add('dropping');
    });
    document.addEventListener('dragover', (event) => {
        if (hasFiles(event))
            event.preventDefault();
    });
    document.addEventListener('dragleave', () => {
        if (--depth <= 0) {
            depth = 0;
            document.body.classList.remove('dropping');
        }
    });
    document.addEventListener('drop', async (event) => {
        if (!hasFiles(event))
            return;
        event.preventDefault();
        depth = 0;
        document.body.classList.remove('dropping');
        if (!core)
            return;
        const item = [...event.dataTransfer.items].find((i) => i.kind === 'file');
        const file = event.dataTransfer.files[0];
        if (!item || !file)
            return;
        // The handle has to be asked for before the drop event ends.
        const pending = item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null;
        const handle = pending ? await pending : null;
        await openImage(file, handle && handle.kind === 'file' ? handle : null);
    });
}

function wire() {
    romInput.addEventListener('click', romClicked);
    romInput.addEventListener('change', async () => {
        const file = romInput.files[0];
        romInput.value = '';
        if (file)
            await openImage(file, null);
    });
    applyButton.addEventListener('click', applyClicked);
    saveButton.addEventListener('click', saveClicked);
    favoriteThingBox.addEventListener('input', favoriteThingChanged);
    for (const box of boxes) {
        box.addEventListener('keydown', (event) => {
            if (event.key === 'Enter' && !event.isComposing) {
                event.preventDefault();
                applyButton.click();
            }
        });
    }
    $('substitutionsFile').addEventListener('change', substitutionsChosen);
    $('forgetSubstitutions').addEventListener('click', forgetSubstitutions);
    $('exportYaml').addEventListener('click', exportClicked);
    $('importYaml').addEventListener('change', importChosen);
    wireDropping();
}

setCaption(TITLE);
wire();
nameBox(1).focus();
try {
    core = await createKestrowCore();
    document.body.dataset.ready = 'true';
} catch (e) {
    showError(`Kestrow's core could not be loaded: ${e.message}`);
}
enableCommands();
