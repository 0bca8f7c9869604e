/*
 * Runs a queue's work one item at a time in one of two modes. With its own thread, `run` loops
 * until the queue is stopping and its deque is empty. On a pool, `push` posts `runNext` only when
 * none is scheduled, and `runNext` posts itself again while work remains, so the queue's items
 * never overlap and keep their order. The thread and the pool jobs co-own the state, which lets it
 * outlast the queue object.
 */
#include "base/SerialQueue.h"

#include <pthread.h>

#include <future>

#include "base/SequencePool.h"
#include "base/ThreadName.h"

namespace qm {

namespace {
// The queue whose work this pool thread runs now.
thread_local const void* runningOnPool = nullptr;
}  // namespace

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_] { run(state); });
    pthread_setname_np(thread_.native_handle(), threadNameFor(label_).c_str());
}

SerialQueue::SerialQueue(std::string label, SequencePool& pool)
    : label_(std::move(label)), state_(std::make_shared<State>()), pool_(&pool) {
    state_->threadName = threadNameFor(label_);
}

SerialQueue::~SerialQueue() {
    // A destructor running inside the queue's own work must neither wait for that work nor join
    // its own thread, as neither would ever finish.
    const bool current = isCurrent();
    {
        std::unique_lock guard(state_->lock);
        state_->stopping = true;
        // Destroyed from its own work item: the queued work finishes on its own.
        if (pool_ && !current) state_->wake.wait(guard, [&] { return !state_->scheduled; });
    }
    if (pool_) return;
    state_->wake.notify_one();
    if (current) {
        thread_.detach();  // destroyed from its own work item: the loop ends after the queued work
    } else {
        thread_.join();
    }
}

void SerialQueue::push(std::function<void()> work) {
    state_->work.push_back(std::move(work));
    if (pool_ && !state_->scheduled) {
        state_->scheduled = true;
        pool_->post([state = state_, pool = pool_] { runNext(state, *pool); });
    }
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard guard(state_->lock);
        if (state_->stopping) return;
        push(std::move(work));
    }
    state_->wake.notify_one();
}

void SerialQueue::runNext(const std::shared_ptr<State>& state, SequencePool& pool) {
    std::function<void()> next;
    {
        std::lock_guard guard(state->lock);
        next = std::move(state->work.front());
        state->work.pop_front();
    }
    pthread_setname_np(pthread_self(), state->threadName.c_str());
    // Lets `isCurrent` tell this queue's work from that of other queues sharing the thread.
    runningOnPool = state.get();
    next();
    runningOnPool = nullptr;
    pthread_setname_np(pthread_self(), "Sequences");
    {
        std::lock_guard guard(state->lock);
        // Checking for work and clearing the flag under one lock leaves no gap: a concurrent
        // `push` is either seen here or finds the flag clear and posts a new job.
        if (state->work.empty()) {
            state->scheduled = false;
        } else {
            // One item at a time, so that the pool's other queues get their turn.
            pool.post([state, &pool] { runNext(state, pool); });
            return;
        }
    }
    state->wake.notify_all();
}

void SerialQueue::sync(const std::function<void()>& work) {
    // Queuing from the queue's own work would wait for an item that cannot start until the current
    // one ends.
    if (isCurrent()) {
        work();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    {
        std::lock_guard guard(state_->lock);
        if (state_->stopping) {
            work();
            return;
        }
        // The captured references stay valid because the caller blocks in `get` until this item
        // has set the promise.
        push([&] {
            try {
                work();
                done.set_value();
            } catch (...) {
                // Carries an exception over to the caller, where `get` rethrows it, instead of
                // letting it escape on the worker thread.
                done.set_exception(std::current_exception());
            }
        });
    }
    state_->wake.notify_one();
    finished.get();
}

bool SerialQueue::isCurrent() const {
    if (pool_) return runningOnPool == state_.get();
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialQueue::run(const std::shared_ptr<State>& state) {
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock guard(state->lock);
            state->wake.wait(guard, [&] { return state->stopping || !state->work.empty(); });
            if (state->work.empty()) return;
            next = std::move(state->work.front());
            state->work.pop_front();
        }
        next();
    }
}

}  // namespace qm
