/*
 * Compiles an expression text, runs it at once as a block and reports the outcome as an
 * Evaluation. A text that does not compile is answered before the thread's state is touched.
 * Otherwise EvaluationScope installs the caller's resolver and budget for the run, and its
 * destructor restores the old ones when the run returns or throws.
 */
#include "tervix/evaluate.h"

#include <exception>

#include "tervix/compiler.h"
#include "tervix/errors.h"
#include "tervix/vm.h"

namespace tvx {
namespace {

// Puts the thread's evaluation state back whatever happens.
struct EvaluationScope {
    Thread& th;
    HandleResolver* resolver;
    std::uint64_t budget;
    bool budgetOn;
    EvaluationScope(Thread& t, const EvaluationOptions& o)
        : th(t), resolver(t.resolver), budget(t.budget), budgetOn(t.budgetOn) {
        th.resolver = o.resolver;
        // A budget of 0 leaves the thread's own budget in force, so an evaluation nested in a
        // bounded one stays bounded.
        if (o.budget) {
            th.budget = o.budget;
            th.budgetOn = true;
            th.rt.attention = true;
        }
    }
    ~EvaluationScope() {
        th.resolver = resolver;
        th.budget = budget;
        th.budgetOn = budgetOn;
    }
};

std::string descriptionOf(Runtime& rt, const Value& error) {
    const Value d = errorField(rt, error, "description");
    return d.isText() ? std::string(d.text()) : std::string("error");
}

}  // namespace

Evaluation evaluateInFrame(Thread& th, std::size_t frameIndex, std::string_view text,
                           const EvaluationOptions& options) {
    Evaluation result;
    // An index past the end, such as 0 on a thread without frames, means no context: no locals or
    // statics are known to the compiler.
    Frame* frame = frameIndex < th.frames.size() ? &th.frames[frameIndex] : nullptr;
    const Proto* context = frame ? frame->proto : nullptr;
    ExpressionCompile compiled = compileExpressionText(
        th.rt, context, text, ExpressionOrigin::Debugger, ExpressionUse::Value);
    if (!compiled.proto) {
        result.description = "syntax error";
        return result;
    }
    EvaluationScope scope(th, options);
    try {
        BlockObj* block = nullptr;
        // With a frame, makeBlock ties the code to that frame's variables. Without one nothing
        // could be captured, so a bare block is enough.
        if (frame) {
            block = makeBlock(th, compiled.proto, *frame);
        } else {
            block = th.rt.heap.make<BlockObj>(compiled.proto);
        }
        result.value = callValue(th, Value::heap(Type::Block, block), nullptr, 0);
        result.ok = true;
    } catch (RaisedError& e) {
        result.error = e.value;
        // Break's value need not be an error object, so it gets a fixed description.
        result.description =
            e.isBreak ? "break outside of a sequence" : descriptionOf(th.rt, e.value);
    } catch (QuitSignal&) {
        result.description = "QUIT is not allowed in an evaluation";
    } catch (std::exception& e) {
        // A fault of the runtime itself: answered, the program stays stopped.
        result.description = std::string("internal error: ") + e.what();
    }
    return result;
}

}  // namespace tvx
