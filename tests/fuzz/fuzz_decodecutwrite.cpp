// libFuzzer target: every input goes through decode, cut and write.
#include "tests/fuzz/decodecutwrite.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv); // lets the image plugins load
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    decodeCutWrite(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)),
                   folder.path());
    return 0;
}
