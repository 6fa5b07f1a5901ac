// The heap: what the segment holds between the program's data and its stack. First fit over a
// list of free blocks kept in address order, neighbours joined, so that the blocks each log's
// reading takes are there again for the next log.
#include "dos_calls.hpp"
#include "system.hpp"

#include <cstddef>
#include <cstdint>
#include <new>

extern "C" char __heap_start[]; // kestrow.ld: the first byte after the program's data

namespace kestrow {

[[noreturn]] void stopForLackOfMemory();

namespace {

// Room kept below the stack's start for the stack itself.
constexpr std::size_t stackRoom = 6 * 1024;
constexpr std::size_t granule = 16;

struct FreeBlock {
    std::size_t size; // of the whole block, this header included
    FreeBlock* next;
};
static_assert(sizeof(FreeBlock) <= granule);

char* heapTop = nullptr; // the blocks lie below it, the untouched heap above it
char* heapEnd = nullptr;
FreeBlock* freeBlocks = nullptr;

void startHeap()
{
    std::uintptr_t stack = 0;
    asm("movl %%esp, %0" : "=r"(stack));
    heapTop = __heap_start;
    const auto start = reinterpret_cast<std::uintptr_t>(__heap_start);
    heapEnd = stack > start + stackRoom ? reinterpret_cast<char*>(stack - stackRoom) : heapTop;
}

void* allocate(std::size_t size)
{
    if (heapEnd == nullptr)
        startHeap();
    if (size > 0xfff0)
        stopForLackOfMemory();
    const std::size_t needed = (size + sizeof(std::size_t) + granule - 1) / granule * granule;
    for (FreeBlock** link = &freeBlocks; *link != nullptr; link = &(*link)->next) {
        FreeBlock* block = *link;
        if (block->size < needed)
            continue;
        if (block->size - needed >= granule) {
            auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<char*>(block) + needed);
            *rest = {block->size - needed, block->next};
            *link = rest;
            block->size = needed;
        } else {
            *link = block->next;
        }
        return reinterpret_cast<char*>(block) + sizeof(std::size_t);
    }
    if (static_cast<std::size_t>(heapEnd - heapTop) < needed)
        stopForLackOfMemory();
    auto* block = reinterpret_cast<FreeBlock*>(heapTop);
    block->size = needed;
    heapTop += needed;
    return reinterpret_cast<char*>(block) + sizeof(std::size_t);
}

void release(void* pointer)
{
    if (pointer == nullptr)
        return;
    auto* block = reinterpret_cast<FreeBlock*>(static_cast<char*>(pointer) - sizeof(std::size_t));
    FreeBlock** link = &freeBlocks;
    FreeBlock* before = nullptr;
    while (*link != nullptr && *link < block) {
        before = *link;
        link = &(*link)->next;
    }
    block->next = *link;
    *link = block;
    auto endOf = [](FreeBlock* free) { return reinterpret_cast<char*>(free) + free->size; };
    if (block->next != nullptr && endOf(block) == reinterpret_cast<char*>(block->next)) {
        block->size += block->next->size;
        block->next = block->next->next;
    }
    if (before != nullptr && endOf(before) == reinterpret_cast<char*>(block)) {
        before->size += block->size;
        before->next = block->next;
        block = before;
    }
    // The last block goes back to the untouched heap.
    if (endOf(block) == heapTop && block->next == nullptr) {
        heapTop = reinterpret_cast<char*>(block);
        FreeBlock** last = &freeBlocks;
        while (*last != block)
            last = &(*last)->next;
        *last = nullptr;
    }
}

} // namespace

void stopForLackOfMemory()
{
    writeStandardError("Kestrow hat nicht genug Speicher.\n");
    dos::Registers call{.ax = 0x4c02};
    dos::callDos(call);
    __builtin_unreachable();
}

} // namespace kestrow

void* operator new(std::size_t size) { return kestrow::allocate(size); }
void* operator new[](std::size_t size) { return kestrow::allocate(size); }
void operator delete(void* pointer) noexcept { kestrow::release(pointer); }
void operator delete[](void* pointer) noexcept { kestrow::release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { kestrow::release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { kestrow::release(pointer); }
