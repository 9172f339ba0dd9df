// The colour-matching library: ICC transforms from a source profile to the printer's, made and
// applied by Little CMS. It keeps the transforms made recently, because the module may ask for
// the same one on every request of a job, and making one takes tens of milliseconds.

#include <lcms2.h>
#include <quilset/color_matching.h>
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>

namespace quilset::color {
namespace {

// A file as it was when a transform was made from it: a changed file is another file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    auto Tied() const {
        return std::tie(device, inode, size, modifiedSeconds, modifiedNanoseconds);
    }
    bool operator==(const FileIdentity& other) const { return Tied() == other.Tied(); }
};

bool Identify(const char* path, FileIdentity& identity) {
    struct stat status {};
    if (path == nullptr || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    identity = {status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec,
                status.st_mtim.tv_nsec};
    return true;
}

struct TransformKey {
    FileIdentity source;
    FileIdentity printer;
    int32_t intent = 0;

    bool operator==(const TransformKey& other) const = default;
};

struct Profile {
    explicit Profile(const char* path) : handle(cmsOpenProfileFromFile(path, "r")) {}
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;
    ~Profile() {
        if (handle != nullptr) cmsCloseProfile(handle);
    }

    cmsHPROFILE handle;
};

class Transform {
public:
    Transform(cmsHTRANSFORM handle, int32_t sourceFormat)
        : handle_(handle), sourceFormat_(sourceFormat) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    ~Transform() { cmsDeleteTransform(handle_); }

    bool Accepts(int32_t sourceFormat, int32_t destinationFormat) const {
        return sourceFormat == sourceFormat_ && destinationFormat == kQuadCmyk;
    }
    void Apply(const void* source, void* destination, int32_t count) const {
        cmsDoTransform(handle_, source, destination, static_cast<cmsUInt32Number>(count));
    }

private:
    cmsHTRANSFORM handle_;
    int32_t sourceFormat_;
};

std::shared_ptr<const Transform> MakeTransform(const char* sourcePath, const char* printerPath,
                                               int32_t intent) {
    const Profile source(sourcePath);
    const Profile printer(printerPath);
    if (source.handle == nullptr || printer.handle == nullptr) return nullptr;
    if (cmsGetColorSpace(printer.handle) != cmsSigCmykData) return nullptr;

    cmsUInt32Number inputType = 0;
    int32_t sourceFormat = 0;
    switch (cmsGetColorSpace(source.handle)) {
    case cmsSigCmykData:
        inputType = TYPE_KYMC_8;
        sourceFormat = kQuadCmyk;
        break;
    case cmsSigRgbData:
        inputType = TYPE_BGRA_8;
        sourceFormat = kQuadXrgb;
        break;
    default: return nullptr;
    }
    if (intent == kIntentPrinter) {
        intent = static_cast<int32_t>(cmsGetHeaderRenderingIntent(printer.handle));
    }
    if (intent < 0 || intent > INTENT_ABSOLUTE_COLORIMETRIC) return nullptr;

    cmsHTRANSFORM handle = cmsCreateTransform(source.handle, inputType, printer.handle, TYPE_KYMC_8,
                                              static_cast<cmsUInt32Number>(intent), 0);
    if (handle == nullptr) return nullptr;
    return std::make_shared<const Transform>(handle, sourceFormat);
}

// The transforms made last, the newest at the front. A transform lives while the cache or a
// caller's handle holds it.
class TransformCache {
public:
    static constexpr size_t kCapacity = 8;

    std::shared_ptr<const Transform> Find(const char* sourcePath, const char* printerPath,
                                          int32_t intent) {
        TransformKey key{.intent = intent};
        if (!Identify(sourcePath, key.source) || !Identify(printerPath, key.printer)) {
            return nullptr;
        }
        const std::scoped_lock lock(mutex_);
        for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
            if (entry->key == key) {
                Entry found = *entry;
                entries_.erase(entry);
                entries_.push_front(found);
                return found.transform;
            }
        }
        auto transform = MakeTransform(sourcePath, printerPath, intent);
        if (transform == nullptr) return nullptr;
        entries_.push_front({key, transform});
        if (entries_.size() > kCapacity) entries_.pop_back();
        return transform;
    }

private:
    struct Entry {
        TransformKey key;
        std::shared_ptr<const Transform> transform;
    };

    std::mutex mutex_;
    std::deque<Entry> entries_;
};

// Made when the library is loaded and destroyed when it is unloaded, never by the exit of the
// process: a host that ends without unloading the module may still have it ask for a transform
// from its own exit handlers, which run after the exit's destructors. Null when there was no
// memory for it, and then no transform is made.
constinit TransformCache* cache = nullptr;

__attribute__((constructor)) void MakeCacheOnLoad() { cache = new (std::nothrow) TransformCache(); }

__attribute__((destructor)) void DestroyCacheOnUnload() { delete std::exchange(cache, nullptr); }

}  // namespace
}  // namespace quilset::color

// The handle that a caller holds.
struct ColorTransform {
    std::shared_ptr<const quilset::color::Transform> transform;
};

ColorTransform* InitColorMatching(const char* sourceProfile, const char* printerProfile,
                                  int32_t intent) {
    try {
        if (quilset::color::cache == nullptr) return nullptr;  // no memory at the load
        auto transform = quilset::color::cache->Find(sourceProfile, printerProfile, intent);
        return transform != nullptr ? new ColorTransform{std::move(transform)} : nullptr;
    } catch (...) {
        return nullptr;  // out of memory: no transform
    }
}

int32_t ExecuteColorMatching(ColorTransform* transform, const void* source, int32_t sourceFormat,
                             int32_t count, void* destination, int32_t destinationFormat) {
    constexpr int32_t kNotConverted = 1;
    if (transform == nullptr || source == nullptr || destination == nullptr || count < 0 ||
        !transform->transform->Accepts(sourceFormat, destinationFormat)) {
        return kNotConverted;
    }
    transform->transform->Apply(source, destination, count);
    return 0;
}

void ReleaseColorMatching(ColorTransform* transform) { delete transform; }
