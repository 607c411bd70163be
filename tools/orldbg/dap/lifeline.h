// The debuggee as the reading thread reaches it: only through the two kernel calls allowed
// from any thread at any time, a stop (which ends a run or an evaluation) and a kill (which
// makes any waiting call return). Set once a program is loaded, cleared before it is unloaded.
#pragma once

#include <memory>
#include <mutex>

#include "orldapi/orldapi.h"

namespace orldbg::dap {

class Lifeline {
public:
    void attach(std::shared_ptr<orl::ProcessKernel> kernel, const orl::Value& handle) {
        const std::lock_guard<std::mutex> lock(mutex_);
        kernel_ = std::move(kernel);
        handle_ = handle;
    }
    void detach() {
        const std::lock_guard<std::mutex> lock(mutex_);
        kernel_.reset();
        handle_ = orl::Value();
    }
    void stop() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (kernel_) kernel_->_DBGSTOP(handle_);
    }
    void kill() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (kernel_) kernel_->_DBGKILLDEBUGGEE(handle_);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<orl::ProcessKernel> kernel_;
    orl::Value handle_;
};

}  // namespace orldbg::dap
