// The compiler: programs (routines, classes, statics and their initialisers) and the
// public entry points of compiler.h. Routines are compiled by FunctionCompiler.
#include "tervix/compiler.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "tervix/function_compiler.h"

namespace tvx {
namespace {

using namespace compiler_detail;

// --- programs ---------------------------------------------------------------------------

std::string routineName(const Routine& r) {
    switch (r.kind) {
        case RoutineKind::InitProcedure:
            return "@@INIT_" + upperCase(r.name);
        case RoutineKind::ExitProcedure:
            return "@@EXIT_" + upperCase(r.name);
        // The form CLASS:METHOD is the key under which compile() files method bodies and
        // buildMembers() finds them; for example Stack and push give STACK:PUSH. All three places
        // must build it alike.
        case RoutineKind::Method:
            return upperCase(r.className) + ":" + upperCase(r.name);
        default:
            return upperCase(r.name);
    }
}

ProtoKind protoKind(RoutineKind k) {
    switch (k) {
        case RoutineKind::Procedure:
            return ProtoKind::Procedure;
        case RoutineKind::Function:
            return ProtoKind::Function;
        case RoutineKind::InitProcedure:
            return ProtoKind::InitProcedure;
        case RoutineKind::ExitProcedure:
            return ProtoKind::ExitProcedure;
        case RoutineKind::Method:
            return ProtoKind::Method;
    }
    return ProtoKind::Procedure;
}

// Compiles one set of source files into the runtime. compile() declares the classes and works out
// their lineages first, then compiles the bodies, and builds the member tables last, because those
// need the method bodies and the class variable cells. The lists below fill up along the way, so
// an object serves one compile() call.
class ProgramCompiler {
public:
    ProgramCompiler(Runtime& rt, std::vector<Diagnostic>& out, bool releaseBodies)
        : rt_(rt), diags_(out), releaseBodies_(releaseBodies) {}

    void compile(const std::vector<SourceFile*>& files);

private:
    // decl points into the source file, which must outlive the compile, while info belongs to
    // rt_.classes. file counts within the files being compiled, not within rt_.files.
    struct ClassSource {
        const ClassDecl* decl;
        std::uint32_t file;
        ClassInfo* info;
    };
    void declareClasses(const std::vector<SourceFile*>& files);
    bool buildLineage(ClassInfo* c, std::vector<ClassInfo*>& path);
    void buildMembers(ClassInfo* c);
    Proto* compileRoutine(const Routine& r, std::uint32_t file,
                          const std::vector<StaticName>& statics);

    Runtime& rt_;
    std::vector<Diagnostic>& diags_;
    bool releaseBodies_;
    // Built from diags_, so it must stay declared after it: members are initialised in the order
    // of declaration.
    Diagnostics d_{diags_};
    std::vector<ClassSource> classes_;
    // Method bodies by class and method name (upper case).
    std::unordered_map<std::string, Proto*> methodBodies_;
};

void ProgramCompiler::declareClasses(const std::vector<SourceFile*>& files) {
    std::unordered_map<std::string, ClassInfo*> byName;
    // Classes already in the runtime take part, so a new class can derive from them and cannot
    // reuse their names.
    for (auto& c : rt_.classes) byName[c->name] = c.get();
    for (std::uint32_t f = 0; f < files.size(); ++f) {
        for (const ClassDecl& decl : files[f]->classes) {
            const std::string name = upperCase(decl.name);
            if (byName.count(name)) {
                d_.add(files[f]->path, decl.pos, "class " + name + " is declared twice");
                continue;
            }
            auto info = std::make_unique<ClassInfo>();
            info->name = name;
            info->spelling = decl.name;
            // The id is the position the class gets in rt_.classes by the push below.
            info->id = static_cast<std::uint32_t>(rt_.classes.size());
            // Only instance variables take slots in an object; class variables get shared cells
            // later, in compile().
            for (const ClassVar& v : decl.vars)
                if (!v.isClassVar) info->ownVars.push_back(v.name);
            // The plain pointers stay valid after the move below, since only the owner changes and
            // the ClassInfo does not move.
            byName[name] = info.get();
            classes_.push_back({&decl, f, info.get()});
            rt_.classes.push_back(std::move(info));
        }
    }
    // A second pass, so that a class can name a super class declared further down or in a later
    // file.
    for (ClassSource& cs : classes_) {
        for (const std::string& super : cs.decl->superClasses) {
            auto it = byName.find(upperCase(super));
            if (it == byName.end()) {
                d_.add(files[cs.file]->path, cs.decl->pos,
                       "unknown super class " + upperCase(super));
                continue;
            }
            cs.info->supers.push_back(it->second);
        }
    }
}

// Depth-first, declaration order, each class once; a class that derives from itself is an
// error.
bool ProgramCompiler::buildLineage(ClassInfo* c, std::vector<ClassInfo*>& path) {
    // A finished lineage holds at least the class itself, so a non-empty one means the work is
    // done.
    if (!c->lineage.empty()) return true;
    // path holds the classes whose lineage is still being built. If A derives from B and B from A,
    // the search comes back to A while it is still in path.
    if (std::find(path.begin(), path.end(), c) != path.end()) return false;
    path.push_back(c);
    // If D derives from B and C, and both derive from A, then B brings in B and A, and C adds only
    // itself, giving D, B, A, C.
    std::vector<ClassInfo*> lineage{c};
    for (ClassInfo* s : c->supers) {
        if (!buildLineage(s, path)) return false;
        for (ClassInfo* k : s->lineage)
            if (std::find(lineage.begin(), lineage.end(), k) == lineage.end()) lineage.push_back(k);
    }
    path.pop_back();
    c->lineage = std::move(lineage);
    // Each class in the lineage gets a run of slots for its own variables. If D, B, A and C have
    // 2, 1, 3 and 1 of them, the runs start at 0, 2, 3 and 6, and slotCount is 7.
    std::uint32_t offset = 0;
    for (ClassInfo* k : c->lineage) {
        c->offsets.emplace_back(k, offset);
        for (const std::string& v : k->ownVars) c->slotNames.push_back(v);
        offset += static_cast<std::uint32_t>(k->ownVars.size());
    }
    c->slotCount = offset;
    return true;
}

void ProgramCompiler::buildMembers(ClassInfo* c) {
    // try_emplace keeps the entry that is already there. Walking the lineage from the class
    // outward therefore lets the nearest variable win over an inherited one of the same name.
    for (ClassInfo* k : c->lineage) {
        const std::uint32_t offset = c->offsetOf(k);
        for (std::uint32_t i = 0; i < k->ownVars.size(); ++i) {
            Member m;
            m.kind = Member::Var;
            m.index = i;
            // index counts within the owner's variables, absolute within an object of c. If the
            // owner's run starts at 3, its second variable has index 1 and absolute 4.
            m.absolute = offset + i;
            m.owner = k;
            c->members.try_emplace(rt_.intern(k->ownVars[i]), m);
        }
        for (auto& [name, cell] : k->classVars) {
            Member m;
            m.kind = Member::ClassVar;
            m.owner = k;
            m.cell = cell;
            c->members.try_emplace(rt_.intern(name), m);
        }
    }
    // Methods after variables of the same class would shadow nothing: a name is either.
    for (ClassInfo* k : c->lineage) {
        for (const ClassSource& cs : classes_) {
            if (cs.info != k) continue;
            for (const ClassMethod& cm : cs.decl->methods) {
                auto it = methodBodies_.find(k->name + ":" + upperCase(cm.name));
                // compile() has already reported a declared method without a body, so it is just
                // left out of the table.
                if (it == methodBodies_.end()) continue;
                Member m;
                m.kind = cm.isClassMethod ? Member::ClassMethod : Member::Method;
                m.owner = k;
                m.method = it->second;
                c->members.try_emplace(rt_.intern(cm.name), m);
            }
        }
    }
}

Proto* ProgramCompiler::compileRoutine(const Routine& r, std::uint32_t file,
                                       const std::vector<StaticName>& statics) {
    Proto* p = rt_.heap.make<Proto>();
    rt_.routines.push_back(p);
    p->kind = protoKind(r.kind);
    p->name = routineName(r);
    if (r.kind == RoutineKind::Method) {
        p->className = upperCase(r.className);
        p->methodName = upperCase(r.name);
        p->hasSelf = true;
    }
    // Counts in rt_.files, which may hold files from earlier compiles, so the caller passes a
    // shifted index.
    p->fileIndex = file;
    p->firstLine = r.pos.line;
    p->statics = statics;
    p->lines.add(0, r.pos.line);
    FunctionCompiler fc(rt_, d_, rt_.files[file].path, p, nullptr, nullptr);
    // Parameters come first so that they get the lowest slots; the LOCAL declaration code tells
    // them apart by comparing with numParams.
    for (const std::string& param : r.params) fc.addParam(param);
    fc.routineBody(r.body);
    return p;
}

void ProgramCompiler::compile(const std::vector<SourceFile*>& files) {
    // If the runtime already holds 2 files, files[1] of this compile gets the index 3.
    const std::uint32_t firstFile = static_cast<std::uint32_t>(rt_.files.size());
    for (const SourceFile* f : files) rt_.files.push_back({f->path});
    declareClasses(files);
    for (ClassSource& cs : classes_) {
        std::vector<ClassInfo*> path;
        if (!buildLineage(cs.info, path)) {
            d_.add(files[cs.file]->path, cs.decl->pos,
                   "class " + cs.info->name + " derives from itself");
            // Nothing after this point can work without a complete lineage, so the compile stops
            // at the first such class.
            return;
        }
    }
    std::unordered_set<std::string> routineNames;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
        const SourceFile& src = *files[f];
        const std::uint32_t fileIndex = firstFile + f;
        // File statics, and the class variables of this file's classes, get their cells and
        // one initialiser routine run before the INIT procedures.
        std::vector<StaticName> statics;
        // Every name is listed before any initialiser is compiled, so initialisers and routines
        // can refer to all statics of their file.
        for (const Declarator& v : src.statics) {
            statics.push_back({v.name, static_cast<std::uint32_t>(rt_.statics.size()), true});
            rt_.statics.push_back(rt_.makeCell());
        }
        Proto* init = rt_.heap.make<Proto>();
        init->kind = ProtoKind::FileStatics;
        init->name = "(STATICS)";
        init->fileIndex = fileIndex;
        init->statics = statics;
        FunctionCompiler fc(rt_, d_, src.path, init, nullptr, nullptr);
        // Initialisers run in source order. One that reads a static declared further down finds
        // that cell before its own initialiser has run.
        for (std::size_t i = 0; i < src.statics.size(); ++i)
            if (src.statics[i].init)
                fc.staticInit(src.statics[i].pos, *src.statics[i].init, statics[i].index);
        for (ClassSource& cs : classes_) {
            if (cs.file != f) continue;
            for (const ClassVar& v : cs.decl->vars) {
                if (!v.isClassVar) continue;
                const auto index = static_cast<std::uint32_t>(rt_.statics.size());
                CellObj* cell = rt_.makeCell();
                // The same cell is entered twice: here, where its initialiser reaches it by index,
                // and in classVars, from which buildMembers() hands it to every class in the
                // hierarchy that inherits it.
                rt_.statics.push_back(cell);
                cs.info->classVars.emplace_back(v.name, cell);
                if (v.init) fc.staticInit(v.pos, *v.init, index);
            }
        }
        // The empty body completes the routine after the initialisers, so no staticInit() call may
        // follow. A file without statics gets such a routine too.
        fc.routineBody({});
        rt_.fileStatics.push_back(init);

        for (Routine& r : files[f]->routines) {
            Proto* p = compileRoutine(r, fileIndex, statics);
            // Gives back the statement tree once it is compiled, so the trees of a large program
            // need not all be held to the end. Only the body goes: kind, name and position are
            // still read below.
            if (releaseBodies_) Body().swap(r.body);
            const std::string name = routineName(r);
            switch (r.kind) {
                case RoutineKind::InitProcedure:
                    rt_.initProcs.push_back(p);
                    break;
                case RoutineKind::ExitProcedure:
                    rt_.exitProcs.push_back(p);
                    break;
                case RoutineKind::Method: {
                    // The first body stays in use; the second is reported and not entered.
                    if (methodBodies_.count(name)) {
                        d_.add(src.path, r.pos, "method " + name + " has two bodies");
                        break;
                    }
                    methodBodies_[name] = p;
                    break;
                }
                default: {
                    // Procedures and functions share one set of names. The set is new for each
                    // compile, so a routine from an earlier compile is simply replaced under its
                    // symbol.
                    if (!routineNames.insert(name).second) {
                        d_.add(src.path, r.pos, "routine " + name + " is declared twice");
                        break;
                    }
                    Symbol* s = rt_.intern(name);
                    s->routine = p;
                    // The program starts at the first procedure or function in file order, unless
                    // an earlier compile has already chosen an entry.
                    if (!rt_.entry) rt_.entry = p;
                    break;
                }
            }
        }
        // Instance variable initialisers of this file's classes, run by `new`.
        for (ClassSource& cs : classes_) {
            if (cs.file != f) continue;
            bool any = false;
            for (const ClassVar& v : cs.decl->vars) any = any || (!v.isClassVar && v.init);
            // A class whose instance variables have no initialisers gets no such routine.
            if (!any) continue;
            Proto* p = rt_.heap.make<Proto>();
            rt_.routines.push_back(p);
            p->kind = ProtoKind::Method;
            p->name = cs.info->name + ":(INIT VARS)";
            p->className = cs.info->name;
            // The routine runs on the new object, so an initialiser can use Self.
            p->hasSelf = true;
            p->fileIndex = fileIndex;
            p->firstLine = cs.decl->pos.line;
            p->statics = statics;
            FunctionCompiler vc(rt_, d_, src.path, p, nullptr, nullptr);
            // The initialisers run in declaration order, so one can use variables set before it.
            for (const ClassVar& v : cs.decl->vars)
                if (!v.isClassVar && v.init) vc.selfVarInit(v.pos, v.name, *v.init);
            vc.routineBody({});
            cs.info->varInit = p;
        }
    }
    // Every declared method needs a body and every body a declaration.
    std::unordered_set<std::string> declared;
    for (ClassSource& cs : classes_) {
        for (const ClassMethod& m : cs.decl->methods) {
            const std::string key = cs.info->name + ":" + upperCase(m.name);
            declared.insert(key);
            if (!methodBodies_.count(key))
                d_.add(files[cs.file]->path, m.pos, "method " + key + " has no body");
        }
    }
    // Runs over the routines again after their bodies may have been released; it needs only the
    // names and positions.
    for (std::uint32_t f = 0; f < files.size(); ++f)
        for (const Routine& r : files[f]->routines)
            if (r.kind == RoutineKind::Method && !declared.count(routineName(r)))
                d_.add(files[f]->path, r.pos,
                       "method " + routineName(r) + " is not declared in its class");
    // This has to wait until every file is compiled, because a class may inherit methods and class
    // variables from a class in a later file.
    for (ClassSource& cs : classes_) {
        buildMembers(cs.info);
        Symbol* s = rt_.intern(cs.info->name);
        if (s->routine)
            d_.add(files[cs.file]->path, cs.decl->pos,
                   "class " + cs.info->name + " has the name of a routine");
        s->cls = cs.info;
    }
    // An empty list of files is not an error. The message has no better place than the start of
    // the first file.
    if (!rt_.entry && !files.empty())
        d_.add(files[0]->path, SourcePos{1, 1}, "no procedure to start the program");
}

}  // namespace

std::vector<Diagnostic> compileProgram(Runtime& rt, const std::vector<SourceFile*>& files,
                                       bool releaseBodies) {
    std::vector<Diagnostic> out;
    ProgramCompiler pc(rt, out, releaseBodies);
    pc.compile(files);
    std::stable_sort(out.begin(), out.end(), [](const Diagnostic& a, const Diagnostic& b) {
        if (a.file != b.file) return false;
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
    });
    return out;
}

// Compiles a single expression into a Proto of its own. The result holds either the Proto or an
// error message. With Assign the expression is a target and the Proto takes the value to store in
// it; otherwise the Proto answers the expression's value.
ExpressionCompile compileExpression(Runtime& rt, const Proto* context, const Expr& expr,
                                    ExpressionUse use) {
    std::vector<Diagnostic> out;
    Diagnostics d(out);
    Proto* p = rt.heap.make<Proto>();
    p->kind = ProtoKind::Expression;
    // The expression takes over the statics and Self of the routine it runs in. Without a context
    // it has neither.
    if (context) {
        p->name = context->name;
        p->className = context->className;
        p->methodName = context->methodName;
        p->fileIndex = context->fileIndex;
        p->statics = context->statics;
        p->hasSelf = context->hasSelf;
    }
    p->variadicOk = true;
    FunctionCompiler fc(rt, d, "", p, nullptr, context);
    if (use == ExpressionUse::Assign) {
        fc.assignBody(expr);
    } else {
        fc.valueBody({&expr});
    }
    ExpressionCompile result;
    if (fc.failed()) {
        // Only the first message is passed on, without its position.
        result.error = out.empty() ? "syntax error" : out.front().message;
        return result;
    }
    result.proto = p;
    return result;
}

ExpressionCompile compileExpressionText(Runtime& rt, const Proto* context, std::string_view text,
                                        ExpressionOrigin origin, ExpressionUse use) {
    // The tree belongs to parsed and goes away on return, so the compiled Proto must not keep
    // pointers into it.
    ExpressionParse parsed = parseExpression(text, origin);
    if (!parsed.expr) {
        ExpressionCompile r;
        r.error = parsed.errors.empty() ? "syntax error" : parsed.errors.front().message;
        return r;
    }
    return compileExpression(rt, context, *parsed.expr, use);
}

}  // namespace tvx
