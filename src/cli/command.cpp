#include "cli/command.hpp"

#include <algorithm>
#include <utility>

#include "cli/template.hpp"

namespace cli {

std::string HelpText::str() const {
    if (isLiteral_) return std::string(template_);
    if (!isTemplate_) return text_;
    const Placeholder values[] = {{"PROGRAM", text_}};
    return fillTemplate(template_, values);
}

std::string candidateLine(std::string_view value, std::string_view description) {
    std::string line;
    line.reserve(value.size() + 1 + description.size());
    line += value;
    line += '\t';
    line += description;
    return line;
}

std::string_view Command::nameView() const {
    const std::string_view line = use;
    // Without a space, find gives npos and substr keeps the whole line.
    return line.substr(0, line.find(' '));
}

std::string Command::name() const {
    return std::string(nameView());
}

std::string Command::path() const {
    // Recursion ends at the command without a parent, whose name comes first.
    return parent_ ? parent_->path() + " " + name() : name();
}

const Command& Command::root() const {
    return parent_ ? parent_->root() : *this;
}

bool Command::hasAlias(const std::string& word) const {
    return std::find(aliases.begin(), aliases.end(), word) != aliases.end();
}

bool Command::isHelpOf(const Command& p) const {
    // Compares addresses, so a child that merely has the same name does not count.
    return p.helpCommand == this;
}

bool Command::available() const {
    if (hidden) return false;
    if (parent_ && isHelpOf(*parent_)) return false;
    if (runnable() || childMaker_) return true;
    return std::any_of(children_.begin(), children_.end(),
                       [](const auto& c) { return c->available(); });
}

void Command::makeChildren() const {
    Children made = std::exchange(childMaker_, nullptr)(*this);
    children_.reserve(children_.size() + made.size());
    for (std::unique_ptr<Command>& child : made) {
        child->parent_ = this;
        children_.push_back(std::move(child));
    }
}

Command& Command::addChild(std::unique_ptr<Command> child) {
    children();
    child->parent_ = this;
    // Commands have a handful of children: room for them all at once saves
    // regrowing the list child by child.
    if (children_.capacity() == 0) children_.reserve(8);
    children_.push_back(std::move(child));
    return *children_.back();
}

std::vector<const Command*> Command::sortedChildren() const {
    std::vector<const Command*> sorted;
    sorted.reserve(children().size());
    // Each child goes after those whose names are not greater: stable, and
    // without the scratch buffer a general sort asks for.
    const auto byName = [](const Command* a, const Command* b) {
        return a->nameView() < b->nameView();
    };
    for (const auto& c : children_)
        sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), c.get(), byName), c.get());
    return sorted;
}

const Command* Command::findChild(const std::string& word) const {
    for (const auto& c : children())
        if (c->nameView() == word || c->hasAlias(word)) return c.get();
    return nullptr;
}

Flag& Command::addFlag(std::string flagName, char shorthand, std::string usageText) {
    Flag f;
    f.name = std::move(flagName);
    f.shorthand = shorthand;
    f.usage = std::move(usageText);
    flags_.push_back(std::move(f));
    // The caller can set the remaining fields, such as persistent, through this reference; a list
    // does not move its elements when it grows.
    return flags_.back();
}

}  // namespace cli
