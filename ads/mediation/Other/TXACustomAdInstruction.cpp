/*
 * Splits an instruction into network key and parameter text.
 */
#include "ads/mediation/Other/TXACustomAdInstruction.h"

#include "platform/base/Strings.h"

TXACustomAdInstruction TXACustomAdInstruction::parse(const std::optional<std::string>& text) {
    TXACustomAdInstruction out;
    if (!text) return out;
    auto mark = text->find('?');
    // Without a mark, npos makes substr take the whole text.
    out.networkKey = platform::base::toLower(text->substr(0, mark));
    if (mark != std::string::npos) out.parameterText = text->substr(mark + 1);
    return out;
}
