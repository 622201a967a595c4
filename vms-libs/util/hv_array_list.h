// HvArrayList<T>: a growable array of pointers to heap elements that owns them
// (deletes them on remove, clear and destruction); HvArrayListIterator<T> walks it.
// No lock inside: a list shared between threads is guarded by its owner's lock.
// Results are 0, or -1 for a null item, a bad index or short memory.
#pragma once
#include <cstdint>
#include <new>

template <typename T>
class HvIterator {
 public:
  virtual bool hasNext() { return false; }
  virtual T* next() { return nullptr; }
  virtual void remove() {}
  virtual void reset() {}
  virtual ~HvIterator() = default;
};

template <typename T>
class HvArrayListIterator;

template <typename T>
class HvArrayList {
 public:
  HvArrayList() = default;
  virtual ~HvArrayList() {
    if (items_ != nullptr) {
      for (int32_t i = 0; i < capacity_; ++i) delete items_[i];
      delete[] items_;
      items_ = nullptr;
    }
    count_ = 0;
  }
  HvArrayList(const HvArrayList&) = delete;
  HvArrayList& operator=(const HvArrayList&) = delete;

  int init(int32_t capacity) {
    if (capacity <= 0) return -1;
    free(1);
    T** grown = new (std::nothrow) T*[capacity]();
    if (grown == nullptr) return -1;
    items_ = grown;
    capacity_ = capacity;
    return 0;
  }

  int ensureCapacity(int32_t n) {
    if (n < capacity_) return -1;
    if (n == capacity_ && items_ != nullptr) return 0;
    if (n <= 0) return n == capacity_ ? 0 : -1;
    T** grown = new (std::nothrow) T*[n]();
    if (grown == nullptr) return -1;
    if (items_ != nullptr) {
      for (int32_t i = 0; i < count_; ++i) grown[i] = items_[i];
      delete[] items_;
    } else {
      count_ = 0;
    }
    items_ = grown;
    capacity_ = n;
    return 0;
  }

  int add(int32_t index, T* item) {
    if (item == nullptr) return -1;
    if (!hasStorage()) {
      T** grown = new (std::nothrow) T*[1]();
      if (grown == nullptr) return -1;
      delete[] items_;
      items_ = grown;
      capacity_ = 1;
      count_ = 0;
    }
    if (indexOf(item) >= 0) return 0;  // already ours: nothing changes
    if (count_ >= capacity_) {
      if (capacity_ > INT32_MAX / 2 || ensureCapacity(2 * capacity_) != 0) return -1;
    }
    items_[count_++] = item;
    // Rotate the new last item down to index; the items from index on move up in order.
    for (int32_t p = index < 0 ? 0 : index; p <= count_ - 2; ++p) {
      T* t = items_[p];
      items_[p] = items_[count_ - 1];
      items_[count_ - 1] = t;
    }
    return 0;
  }

  int add(T* item) { return add(count_, item); }

  int addCopy(const T& value) {
    T* copy = new (std::nothrow) T(value);
    if (copy == nullptr) return -1;
    if (add(copy) != 0) {
      delete copy;
      return -1;
    }
    return 0;
  }

  T* get(int32_t index) const { return (index >= 0 && index < count_) ? items_[index] : nullptr; }
  T* first() const { return get(0); }
  T* last() const { return get(count_ - 1); }

  int indexOf(const T* item) const {
    for (int32_t i = 0; i < count_; ++i) {
      if (items_[i] == item) return i;
    }
    return -1;
  }

  int nextIndex(int32_t index) const {
    for (int32_t i = (index < -1 ? -1 : index) + 1; i < count_; ++i) {
      if (items_[i] != nullptr) return i;
    }
    return -1;
  }

  int removeAt(int32_t index) {
    if (index < 0 || index >= count_) return -1;
    delete items_[index];
    for (int32_t i = index; i < count_ - 1; ++i) items_[i] = items_[i + 1];
    items_[--count_] = nullptr;
    return 0;
  }

  // Takes the item at index out of the list without deleting it (the caller owns
  // it) and closes the gap; null for a bad index.
  T* takeAt(int32_t index) {
    if (index < 0 || index >= count_) return nullptr;
    T* item = items_[index];
    for (int32_t i = index; i < count_ - 1; ++i) items_[i] = items_[i + 1];
    items_[--count_] = nullptr;
    return item;
  }

  int removeAll(const int32_t* indices, int32_t n) {
    if (n < 0) return -1;
    if (n == 0 || indices == nullptr) return n == 0 ? 0 : -1;
    int32_t deleted = 0;
    for (int32_t k = 0; k < n; ++k) {
      int32_t i = indices[k];
      if (i < 0 || i >= count_ || items_[i] == nullptr) continue;  // outside or repeated
      delete items_[i];
      items_[i] = nullptr;
      ++deleted;
    }
    int32_t w = 0;
    for (int32_t r = 0; r < count_; ++r) {
      if (items_[r] == nullptr) continue;
      T* t = items_[r];
      items_[r] = nullptr;
      items_[w++] = t;
    }
    count_ -= deleted;
    return 0;
  }

  int swap(int32_t i, int32_t j) {
    if (i < 0 || i >= count_ || j < 0 || j >= count_) return -1;
    T* t = items_[i];
    items_[i] = items_[j];
    items_[j] = t;
    return 0;
  }

  void deleteAllItems() {
    if (items_ != nullptr) {
      for (int32_t i = 0; i < capacity_; ++i) {
        delete items_[i];
        items_[i] = nullptr;
      }
    }
    count_ = 0;
  }

  int free(int delete_items) {
    if (items_ != nullptr) {
      if (delete_items) deleteAllItems();
      delete[] items_;
      items_ = nullptr;
    }
    count_ = 0;
    capacity_ = 0;
    return 0;
  }

  bool isEmpty() const { return count_ <= 0; }
  bool isFull() const { return count_ >= capacity_; }
  bool hasStorage() const { return capacity_ > 0 && items_ != nullptr; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }

  // A new iterator at the start; the caller deletes it. Null when memory is short.
  HvArrayListIterator<T>* iterator() { return new (std::nothrow) HvArrayListIterator<T>(this); }

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  T** items_ = nullptr;
};

template <typename T>
class HvArrayListIterator : public HvIterator<T> {
 public:
  explicit HvArrayListIterator(HvArrayList<T>* list) : list_(list) {}

  bool hasNext() override { return cursor_ < list_->count(); }
  T* next() override {
    if (!hasNext()) return nullptr;
    last_ = cursor_++;
    return list_->get(last_);
  }
  void remove() override {
    if (last_ == -1) return;
    if (list_->removeAt(last_) == 0) {
      --cursor_;
      last_ = -1;
    }
  }
  void reset() override {
    cursor_ = 0;
    last_ = -1;
  }

 private:
  HvArrayList<T>* list_;
  int32_t cursor_ = 0;
  int32_t last_ = -1;
};
