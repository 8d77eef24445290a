#pragma once

// What the folder walks of every platform keep besides the totals; each platform's walk only
// reads its folders its own way.
#include "platform/FolderWalk.h"

#include <cstddef>
#include <string>

namespace FolderWalkDetail {

// The subtrees a walk records, or the source subtrees and complete folders of a copy it
// measures; the relative path ("a/b", "/" between names) of the folder being walked.
struct WalkContext {
    FolderWalk::Subtrees *record = nullptr;
    const FolderWalk::Subtrees *source = nullptr;
    FolderWalk::Complete *complete = nullptr;
    std::string path;
    int depth = 0;

    bool tracks() const {
        return (record != nullptr || source != nullptr) && depth < FolderWalk::subtreeDepth;
    }
    // Steps the path into the subfolder `name`; gives the parent's length for `leave`.
    std::size_t enter(const std::string &name) {
        const std::size_t parentLength = path.size();
        if (parentLength > 0)
            path += '/';
        path += name;
        return parentLength;
    }
    void leave(std::size_t parentLength) { path.resize(parentLength); }
    // The source's figures of the folder at `path` when an earlier walk found it complete.
    const FolderWalk::Totals *finishedEarlier() const {
        if (complete == nullptr || complete->count(path) == 0)
            return nullptr;
        const auto known = source->find(path);
        return known != source->end() ? &known->second : nullptr;
    }
    // Keeps the figures `own` of the folder at `path`, just walked: recorded, and marked
    // complete when they match the source's.
    void finished(const FolderWalk::Totals &own) {
        if (record != nullptr)
            record->insert_or_assign(path, own);
        if (source != nullptr) {
            const auto known = source->find(path);
            if (known != source->end() && known->second == own)
                complete->insert(path);
        }
    }
};

inline FolderWalk::Totals difference(const FolderWalk::Totals &after, const FolderWalk::Totals &before) {
    return {after.bytes - before.bytes, after.files - before.files, after.folders - before.folders};
}

} // namespace FolderWalkDetail
