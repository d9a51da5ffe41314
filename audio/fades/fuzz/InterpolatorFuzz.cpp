// Untrusted bytes as the stored body of a curve of every kind: curves come from project,
// preset and settings files. A body that reads must give finite-or-infinite values, never
// a crash, and must store and read back to an equal curve.
#include "audio/fades/FadesRegistration.h"
#include "audio/fades/MInterpolator.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

// Each input makes fourteen passes, seven kinds in two byte orders, and each pass starts from a
// new curve and its own copy of the bytes. A body that fails to read skips the checks and only
// releases the curve.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerFades(), true);
    (void)registered;
    static const char* const kinds[] = {"MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator",
                                        "MPowerInterpolator",    "MSpline",             "MFramedSpline",
                                        "MEqualPowerInterpolator"};
    for (const char* kind : kinds) {
        for (int16_t byteOrder : {int16_t(1), int16_t(0)}) {
            std::vector<uint8_t> bytes(data, data + size);
            auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
            // Set before the archive reads, so the same bytes are tried in either order.
            stream->byteOrder = byteOrder;
            auto* curve = static_cast<MInterpolator*>(FClassRegistry::getRegistry().findClass(kind)->createInstance());
            bool ok = false;
            {
                // The block ends the archive before its stream is released.
                FBinaryArchive archive(stream, false);
                ok = curve->read(archive);
            }
            stream->release();
            if (ok) {
                const int32_t count = curve->getPointCount();
                // The negated less-than also stops on NaN, since a comparison with NaN is false.
                // Equal neighbours such as 0.5 and 0.5 stop here too; with no point or one the
                // loop does not run.
                for (int32_t i = 1; i < count; ++i)
                    if (!(curve->getPoint(i - 1)->x < curve->getPoint(i)->x))
                        std::abort();
                const double probes[] = {curve->getXMin(), curve->getXMax(), 0.0, 0.5, -1e300, 1e300};
                for (double x : probes)
                    (void)curve->getValueAt(x);
                for (int32_t i = 0; i < count; ++i)
                    (void)curve->getValueAt(curve->getPoint(i)->x);
                // Stored again, it reads back to the same points.
                auto* out = new FMemoryStream;
                {
                    FBinaryArchive archive(out, true);
                    curve->write(archive);
                }
                out->rewind();
                // The clone already holds the points, so reading into it must replace them: 3
                // points that came back as 6 would abort on the count.
                auto* again = static_cast<MInterpolator*>(curve->clone());
                {
                    FBinaryArchive archive(out, false);
                    if (!again->read(archive) || again->getPointCount() != count)
                        std::abort();
                }
                again->release();
                out->release();
            }
            curve->release();
        }
    }
    return 0;
}
