// libFuzzer target for the weighing-form configuration import.
//
// Properties checked on every input:
//  - decoding never crashes, hangs or reads out of bounds (ASan/UBSan);
//  - a refused file always carries a message, an accepted one none;
//  - whatever is accepted survives an export and a new import unchanged.
#include "features/parametrages/data/form_configuration_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tarvola;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto decoded = form_configuration::decode(bytes);
    if (decoded.ok() != decoded.error.isEmpty() || (!decoded.ok() && !decoded.fields.isEmpty())) {
        std::fprintf(stderr, "inconsistent result\n");
        std::abort();
    }
    if (!decoded.ok()) {
        return 0;
    }
    const auto again = form_configuration::decode(form_configuration::encode(decoded.fields));
    if (!again.ok() || again.fields != decoded.fields) {
        std::fprintf(stderr, "export then import changed the fields: %s\n", qPrintable(again.error));
        std::abort();
    }
    return 0;
}
