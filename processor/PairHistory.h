// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Seconds of X/Y pairs in single precision, where the capture ring holds the newest 128k in
// full: long enough for a whole probe signal.
//
// One writer (the audio thread) pushes pairs with relaxed atomic stores and never waits. A reader
// copies everything held while the writer goes on; the writer announces the pairs it is about to
// write before it writes them, so the reader knows which of its oldest copied pairs may have been
// overwritten meanwhile and drops those. A copy takes milliseconds, so it loses a few blocks of
// a history that is seconds long.
class PairHistory
{
public:
    // Makes room for `capacity` pairs (the room it has when the capacity is unchanged) and
    // empties the history. Called while the writer is idle (prepareToPlay); a reader may be
    // copying meanwhile: it finishes first.
    void prepare(std::size_t capacity);

    // Appends n pairs; a null x appends silence for X. Writer only: no allocation, no lock.
    // Nothing is kept before the first prepare.
    void push(const double* x, const double* y, int n) noexcept;

    struct Pairs
    {
        std::vector<float> x;
        std::vector<float> y;
    };
    // The pairs held, oldest first: all pushed since prepare, up to the capacity. Any thread
    // but the writer's.
    Pairs read() const;

    std::size_t capacity() const;

private:
    struct Storage
    {
        explicit Storage(std::size_t n) : x(n), y(n) {}
        std::vector<std::atomic<float>> x;
        std::vector<std::atomic<float>> y;
    };

    // Between prepare and readers only; the writer never takes it.
    mutable std::mutex storageLock;
    std::unique_ptr<Storage> storage;
    std::atomic<Storage*> written { nullptr }; // the writer's view of the storage
    std::atomic<std::uint64_t> pushed { 0 };   // pairs written since prepare
    std::atomic<std::uint64_t> announced { 0 }; // pairs written or being written
};
