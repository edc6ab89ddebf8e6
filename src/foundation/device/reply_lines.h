#pragma once
// The controller lines kept for a reader, bounded in count and in bytes. Past the count the
// oldest line goes; past the bytes the largest line goes (the oldest of equals), so that a
// flood of large datagrams pushes out its own kind, not the frame-sized answer a reader is
// about to take. At least one line is always kept.

#include <QByteArray>

#include <algorithm>
#include <deque>

namespace vx {

class ReplyLines {
public:
    ReplyLines(int capacity, qsizetype maxBytes) : capacity_(capacity), maxBytes_(maxBytes) {}

    void push(QByteArray line) {
        bytes_ += line.size();
        lines_.push_back(std::move(line));
        while (lines_.size() > std::size_t(capacity_)) {
            bytes_ -= lines_.front().size();
            lines_.pop_front();
        }
        while (lines_.size() > 1 && bytes_ > maxBytes_) {
            const auto largest = std::max_element(
                lines_.begin(), lines_.end(),
                [](const QByteArray& a, const QByteArray& b) { return a.size() < b.size(); });
            bytes_ -= largest->size();
            lines_.erase(largest);
        }
    }
    // The oldest line; the buffer must not be empty.
    QByteArray pop() {
        QByteArray line = std::move(lines_.front());
        lines_.pop_front();
        bytes_ -= line.size();
        return line;
    }
    void clear() {
        lines_.clear();
        bytes_ = 0;
    }
    bool empty() const { return lines_.empty(); }
    int size() const { return int(lines_.size()); }
    qsizetype bytes() const { return bytes_; }

private:
    int capacity_;
    qsizetype maxBytes_;
    std::deque<QByteArray> lines_;
    qsizetype bytes_ = 0;
};

}  // namespace vx
