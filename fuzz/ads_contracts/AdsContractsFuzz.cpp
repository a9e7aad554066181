// Any bytes as an ad answer and a click answer through the contract reader:
// it may refuse with the platform's exception, never crash; whatever it reads
// into contracts must write again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/serving/ZT_ClkResponseDataMapper.h"
#include "ads/serving/ZT_ResponseData.h"
#include "ads/serving/ZT_ResponseDataMapper.h"
#include "platform/base/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ZT_ResponseDataMapper adAnswer;
    static const ZT_ClkResponseDataMapper clickAnswer;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const ZT_JSONMapperBase* mapper : {static_cast<const ZT_JSONMapperBase*>(&adAnswer),
                                            static_cast<const ZT_JSONMapperBase*>(&clickAnswer)}) {
        try {
            ZT_Value v = ZT_NSObjectJSONSerializable::fromJSONDataAndMapper(text, mapper);
            if (auto answer = std::dynamic_pointer_cast<ZT_ResponseData>(v.asObject())) {
                // Candidates are contracts, which a request body never holds;
                // without them the answer must be writable.
                answer->data.reset();
                answer->cookie.reset();
                if (!answer->toJSONAs("data")) __builtin_trap();
            }
        } catch (const platform::base::Exception&) {
        }
    }
    return 0;
}
