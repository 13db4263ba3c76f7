#include "zumbrel/run.h"

#include "zumbrel/dictionary.h"
#include "zumbrel/engine.h"

#include <string>

namespace zumbrel {

void RunCompression(TextField& target, TextField& scratch, ProgressBar& bar, MediaPlayer& player) {
    bar.SetValue(0.0f);
    scratch.SetText("");

    // Every entry's effect on the text is decided in one scan of the original
    // text: an inserted code never takes part in a later match, so applying
    // the entries one after the other gives the same text.
    const std::string before = target.Text();
    const std::string after = Compress(before);

    for (const DictionaryEntry& entry : CompressionDictionary()) {
        scratch.SetText(entry.phrase);
        if (entry.raise) {
            const float value = bar.Value();
            bar.SetValue(value + 1.0f);
        }
    }
    if (after != before) {
        target.SetText(after);
    }

    bar.SetValue(100.0f);
    player.SetFileName(kFinishedSound);
    player.Play();
    bar.SetValue(0.0f);
}

} // namespace zumbrel
