/*
 * Lists the frames and variables of a thread for a reader outside the execution loop. walkFrames
 * gives the frameIndex that frameLocals and frameStatics take, and both answer an empty list for
 * an index out of range. Variables pass through one helper that follows references and records
 * where the value lives.
 */
#include "tervix/frames.h"

#include <algorithm>

namespace tvx {

std::vector<FrameInfo> walkFrames(const Thread& th) {
    std::vector<FrameInfo> out;
    for (std::size_t i = th.frames.size(); i-- > 0;) {
        const Frame& f = th.frames[i];
        const Proto* p = f.proto;
        if (p->kind == ProtoKind::Expression) continue;
        FrameInfo info;
        // The index counts skipped frames too: with MAIN at 0, a macro at 1 and a routine at 2,
        // the list holds 2 and then 0.
        info.frameIndex = i;
        info.isBlock = p->kind == ProtoKind::Block;
        info.routine = (info.isBlock ? "(B)" : "") + p->name;
        info.className = p->className;
        info.methodName = p->methodName;
        info.line = f.line;
        if (p->fileIndex < th.rt.files.size()) info.file = th.rt.files[p->fileIndex].path;
        out.push_back(std::move(info));
    }
    return out;
}

namespace {

VariableInfo variable(const std::string& name, Value* loc) {
    VariableInfo v;
    v.name = name;
    // For a reference the location is inside the shared cell, so an assignment through it reaches
    // the variable and does not replace the reference.
    v.location = loc->isRef() ? &loc->asCell()->value : loc;
    v.value = *v.location;
    return v;
}

}  // namespace

std::vector<VariableInfo> frameLocals(Thread& th, std::size_t frameIndex) {
    std::vector<VariableInfo> out;
    if (frameIndex >= th.frames.size()) return out;
    Frame& f = th.frames[frameIndex];
    const Proto* p = f.proto;
    // A slot and its name share an index; slots without a name are left out.
    for (std::uint32_t i = 0; i < p->numSlots && i < p->localNames.size(); ++i)
        if (!p->localNames[i].empty()) out.push_back(variable(p->localNames[i], &f.base[i]));
    // A block's captured variables come after its own, paired with their descriptors by index.
    if (f.block)
        for (std::size_t i = 0; i < p->upvals.size() && i < f.block->upvals.size(); ++i)
            out.push_back(variable(p->upvals[i].name, &f.block->upvals[i]->value));
    return out;
}

std::vector<VariableInfo> frameStatics(Thread& th, std::size_t frameIndex) {
    std::vector<VariableInfo> out;
    if (frameIndex >= th.frames.size()) return out;
    const Proto* p = th.frames[frameIndex].proto;
    // Walks backwards as the compiler's resolve does, so of two statics with one name the first
    // listed is the one the routine sees.
    for (auto it = p->statics.rbegin(); it != p->statics.rend(); ++it)
        if (!it->name.empty() && it->name[0] != '\x01' && it->index < th.rt.statics.size())
            out.push_back(variable(it->name, &th.rt.statics[it->index]->value));
    return out;
}

std::vector<VariableInfo> visiblePrivates(Thread& th) {
    std::vector<VariableInfo> out;
    std::vector<const Symbol*> seen;
    for (auto it = th.privates.rbegin(); it != th.privates.rend(); ++it) {
        // Newest first, so the first entry for a symbol is the visible one and older ones with
        // that symbol are hidden by it.
        if (std::find(seen.begin(), seen.end(), it->sym) != seen.end()) continue;
        seen.push_back(it->sym);
        out.push_back(variable(it->sym->name, &it->cell->value));
    }
    return out;
}

std::vector<VariableInfo> publicVariables(Runtime& rt) {
    std::vector<VariableInfo> out;
    // A symbol may stand in publicOrder only while it has a publicCell, which is followed here.
    for (Symbol* s : rt.publicOrder) out.push_back(variable(s->name, &s->publicCell->value));
    return out;
}

}  // namespace tvx
