// Zumbrel's worker: the compressor core runs here, so that the page never
// freezes, however long the text.
import createZumbrel from './zumbrel_core.mjs';

const ready = createZumbrel();

self.onmessage = async (event) => {
    const { id, kind } = event.data;
    let zumbrel;
    try {
        zumbrel = await ready;
    } catch (error) {
        self.postMessage({ id, error: `The compressor could not be loaded: ${error.message ?? error}` });
        return;
    }
    try {
        if (kind === 'compress') {
            const started = performance.now();
            const outcome = zumbrel.compressLikeTheWindow(event.data.text);
            self.postMessage({ id, ...outcome, milliseconds: performance.now() - started });
        } else if (kind === 'project') {
            const started = performance.now();
            const result = zumbrel.runProject(event.data.files, event.data.options);
            const transfer = result.files.filter((file) => file.bytes).map((file) => file.bytes.buffer);
            self.postMessage({ id, result, milliseconds: performance.now() - started }, transfer);
        } else if (kind === 'version') {
            self.postMessage({ id, version: zumbrel.version() });
        }
    } catch (error) {
        self.postMessage({ id, error: `The compressor stopped: ${error.message ?? error}` });
    }
};
