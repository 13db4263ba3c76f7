#pragma once

// The bytes of a label's strings read as the text interpreter reads them.

#include "control_codes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zumbrel::detail {

// The walk over the bytes of a label's strings with the table of control
// codes: which bytes are printed, which are codes and their arguments.
class ByteWalk {
public:
    enum class Role { Printed, Code, Argument, Lost };

    void Reset() {
        slots_.clear();
        slot_ = 0;
        awaiting_ = -1;
        rawText_ = false;
        ends_ = false;
        sawZero_ = false;
        previous_ = -1;
        endsWithZero_ = false;
    }
    // Forgets a code in progress (after bytes of unknown length).
    void Lose() {
        slots_.clear();
        slot_ = 0;
        awaiting_ = -1;
        ends_ = false;
    }
    bool Clean() const { return slot_ >= slots_.size() && awaiting_ < 0 && !rawText_; }
    bool Ends() const { return ends_ && Clean(); }
    bool SawZero() const { return sawZero_; }
    bool EndsWithZero() const { return endsWithZero_; }
    void ClearZero() { sawZero_ = false; }
    void SetEnds(bool ends) { ends_ = ends; }
    // Whether a printed byte fed now is printed, and feeding one: a run of
    // them is fed at once.
    bool PrintsNext() const { return Clean(); }
    void FeedPrinted() {
        previous_ = -1;
        endsWithZero_ = false;
        ends_ = false;
    }

    // One byte (-1: of unknown value). `slot` gets the argument's kind.
    Role Feed(int value, char* slot = nullptr) {
        const int previous = previous_;
        previous_ = -1;
        endsWithZero_ = endsWithZero_ && value == 0x00 && previous != 0x03;
        if (rawText_) {
            if (value == 0x02) {
                rawText_ = false;
            }
            return Role::Code;
        }
        if (slot_ < slots_.size()) {
            const char kind = slots_[slot_++];
            if (slot != nullptr) {
                *slot = kind;
            }
            if (kind == 'N') {
                if (value < 0) {
                    return Role::Lost;
                }
                for (int i = 0; i < value; ++i) {
                    slots_ += "Tttt";
                }
            }
            return Role::Argument;
        }
        if (value < 0) {
            return Role::Lost;
        }
        const auto byte = static_cast<std::uint8_t>(value);
        if (awaiting_ >= 0) {
            const auto first = static_cast<std::uint8_t>(awaiting_);
            awaiting_ = -1;
            return Start(FindControlCode(first, byte));
        }
        if (IsPrintedByte(byte)) {
            ends_ = false;
            return Role::Printed;
        }
        // A [00] behind [03] is the line break of the standard library's
        // "next" ([03 00]), not the end of a zero-ended string.
        if (byte == 0x00 && previous != 0x03) {
            sawZero_ = true;
            endsWithZero_ = true;
        }
        previous_ = byte;
        if (HasSecondCodeByte(byte)) {
            awaiting_ = byte;
            return Role::Code;
        }
        return Start(FindControlCode(byte, 0));
    }

private:
    Role Start(const ControlCode* code) {
        if (code == nullptr) {
            return Role::Lost;
        }
        slots_.clear();
        slot_ = 0;
        for (const char kind : code->arguments) {
            switch (kind) {
            case 'T':
                slots_ += "Tttt";
                break;
            case 'R':
                slots_ += "Rrrr";
                break;
            default:
                slots_ += kind;
                break;
            }
        }
        ends_ = code->endsText;
        rawText_ = code->startsRawText;
        return Role::Code;
    }

    std::string slots_;
    std::size_t slot_ = 0;
    int awaiting_ = -1;
    bool rawText_ = false;
    bool ends_ = false;
    bool sawZero_ = false;
    // The last code byte of one byte, or -1.
    int previous_ = -1;
    // The bytes so far end with a [00] (and any further zeros).
    bool endsWithZero_ = false;
};

} // namespace zumbrel::detail
