#pragma once
// Lists inside configuration objects: a collection property holds items of one class, each
// with its own published properties, written as a vaCollection of property lists.

#include "foundation/config/persistent.h"

#include <memory>
#include <vector>

namespace vx {

class DataCollectionItem : public Persistent {
public:
    // Copies every published property from an item of the same stream class name; false
    // (nothing copied) for an item of another class.
    bool assign(const DataCollectionItem& source);
};

// What the component stream needs of a collection.
class DataCollectionBase {
public:
    virtual ~DataCollectionBase() = default;
    virtual int count() const = 0;
    virtual const DataCollectionItem& itemAt(int index) const = 0;
    virtual DataCollectionItem& appendItem() = 0;
    virtual void clear() = 0;
};

// Owns its items; they keep their address while they are in the collection. Copies are deep.
template <class T>
class DataCollection : public DataCollectionBase {
    static_assert(std::is_base_of_v<DataCollectionItem, T>);

public:
    DataCollection() = default;
    DataCollection(const DataCollection& other) { copyFrom(other); }
    DataCollection& operator=(const DataCollection& other) {
        if (this != &other) {
            items_.clear();
            copyFrom(other);
        }
        return *this;
    }
    DataCollection(DataCollection&&) noexcept = default;
    DataCollection& operator=(DataCollection&&) noexcept = default;

    int count() const override { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    T& at(int index) { return *items_.at(static_cast<size_t>(index)); }
    const T& at(int index) const { return *items_.at(static_cast<size_t>(index)); }
    T& operator[](int index) { return at(index); }
    const T& operator[](int index) const { return at(index); }
    const DataCollectionItem& itemAt(int index) const override { return at(index); }

    T& add() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    T& add(const T& item) {
        items_.push_back(std::make_unique<T>(item));
        return *items_.back();
    }
    DataCollectionItem& appendItem() override { return add(); }
    void removeAt(int index) { items_.erase(items_.begin() + index); }
    void clear() override { items_.clear(); }

    // Range-for over the items (as references).
    class const_iterator {
    public:
        using Inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit const_iterator(Inner it) : it_(it) {}
        const T& operator*() const { return **it_; }
        const T* operator->() const { return it_->get(); }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }

    private:
        Inner it_;
    };
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    void copyFrom(const DataCollection& other) {
        items_.reserve(other.items_.size());
        for (const auto& item : other.items_)
            items_.push_back(std::make_unique<T>(*item));
    }

    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace vx
