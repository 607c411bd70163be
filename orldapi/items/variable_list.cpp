// DBGVariableList: loading variables from the kernel, the refresh with its change records,
// saving and restoring, detaching, the text form; and CLONE, the deep copy of any value.
#include "orldapi/items/variable_list.h"

#include "orldapi/core/deep_copy.h"
#include "orldapi/core/value_text.h"
#include "orldapi/session/kernel.h"

namespace orl {
namespace {

// Fields of one entry of the saved form.
constexpr std::size_t SAVED_NAME = 1;
constexpr std::size_t SAVED_STORAGE_TYPE = 2;
constexpr std::size_t SAVED_CONTEXT = 3;

constexpr long KERNEL_STATUS_REBUILT = 2;

Value changeRecord(std::size_t position, int kind) {
    return Value::array({Value(position), Value(kind)});
}

}  // namespace

ORL_CLASS_FUNCTION(DBGVARIABLELIST, DBGVariableList, "DBGVariableList")

void DBGVariableList::init(std::shared_ptr<DebugAPI> owner) {
    DBGList::init(std::move(owner));
    lAutoLoad = false;
    nSType = 0;
}

void DBGVariableList::setVars(const VariableVector& variables) {
    oCollection->setCollection(std::make_shared<ItemVector>(variables.begin(), variables.end()));
}

std::shared_ptr<DBGVariableList> DBGVariableList::setList(const Value& name,
                                                          const Value& storageType,
                                                          const VariableVector& variables,
                                                          bool autoLoad) {
    cName = name;
    nSType = storageType;
    lAutoLoad = autoLoad;
    setVars(variables);
    return std::static_pointer_cast<DBGVariableList>(shared_from_this());
}

std::shared_ptr<DBGItem> DBGVariableList::destroy() { return DBGList::destroy(); }

long DBGVariableList::add(const Value& name, const Value& storageType) {
    const Value records = debugKernel()->_DBGGETVARLIST(apphandle, name, storageType);
    cName = name;
    nSType = storageType;
    if (!records.isArray()) return 0;
    const std::size_t added = appendRecords(records);
    if (lAutoLoad) recordContext();
    return static_cast<long>(added);
}

int DBGVariableList::refresh(Value& changes) {
    Value snapshot = copyVarList();
    long long refreshType = nSType.asInteger();
    if (lAutoLoad) refreshType |= AUTO_LOAD_BIT;
    const Value status = refreshVarList(snapshot, Value(refreshType));

    int result = 0;
    if (status.isNumber() && status.asInteger() == KERNEL_STATUS_REBUILT) {
        if (changes.isArray() && changes.len() > 0) {
            // The caller still holds change records of its own: report a change and leave
            // the rebuild to a later refresh.
            result = 1;
        } else if (snapshot.isArray()) {
            clear();
            appendRecords(snapshot);
            result = 2;
        }
        // A kernel that asks for a rebuild but leaves no records behind: the list keeps
        // its variables and nothing is reported.
    } else {
        // Anything but an array counts as no change array: the caller receives a fresh one.
        if (!changes.isArray()) changes = Value::array();
        if (snapshot.isArray()) result = refreshCollVars(snapshot, changes);
    }
    if (lAutoLoad) recordContext();
    return result;
}

Value DBGVariableList::getItems(std::size_t position) const {
    const VariablePtr variable = getVariable(position);
    return variable ? variable->getAsArray() : Value{};
}

VariablePtr DBGVariableList::getVariable(std::size_t position) const {
    return std::dynamic_pointer_cast<DBGVariable>(oCollection->get(position));
}

VariableVector DBGVariableList::getVariables() const {
    VariableVector variables;
    variables.reserve(oCollection->len());
    for (std::size_t position = 1; position <= oCollection->len(); ++position)
        if (VariablePtr variable = getVariable(position)) variables.push_back(std::move(variable));
    return variables;
}

bool DBGVariableList::setVarStyleIndex(std::size_t position, const Value& styleIndex) {
    const VariablePtr variable = getVariable(position);
    return variable ? variable->setVarStyleIndex(styleIndex) : false;
}

std::shared_ptr<DBGVariableList> DBGVariableList::detachVarToList(std::size_t position) {
    const VariablePtr variable = getVariable(position);
    if (!variable) return nullptr;
    const VariablePtr copy = detachedCopy(variable);
    if (!copy) return nullptr;
    const std::shared_ptr<DBGVariableList> list = newListOfSameClass();
    if (!list) return nullptr;
    list->setList(variable->getName(), variable->getStorageType(), VariableVector{copy}, false);
    return list;
}

Value DBGVariableList::modifyVar(std::size_t position, const Value& newValue, const Value& type,
                                 Value& result) {
    const VariablePtr variable = getVariable(position);
    if (!variable) return {};
    // A code block is sent as its source text.
    const Value text = newValue.isCodeBlock() ? Value(valueToText(newValue)) : newValue;
    return variable->modify(text, type, result);
}

Value DBGVariableList::save() const {
    const VariableVector variables = getVariables();
    Value saved = Value::newArray(variables.size());
    for (std::size_t index = 0; index < variables.size(); ++index) {
        const VariablePtr& variable = variables[index];
        Value entry = Value::newArray(SAVED_CONTEXT);
        entry.set(SAVED_NAME, variable->getName());
        entry.set(SAVED_STORAGE_TYPE, variable->getStorageType());
        entry.set(SAVED_CONTEXT, variable->getContext());
        saved.set(index + 1, entry);
    }
    return saved;
}

std::shared_ptr<DBGVariableList> DBGVariableList::restore(std::shared_ptr<DebugAPI> owner,
                                                          const Value& saved) {
    const auto list = DBGVARIABLELIST().New(std::move(owner));
    // Entries that do not read back as {name, storage type, ...} are skipped: they name no
    // variable the kernel could look up.
    for (std::size_t index = 1; index <= saved.len(); ++index) {
        const Value entry = saved.at(index);
        if (!entry.at(SAVED_NAME).isString() || !entry.at(SAVED_STORAGE_TYPE).isNumber()) continue;
        list->add(entry.at(SAVED_NAME), entry.at(SAVED_STORAGE_TYPE));
    }
    return list;
}

std::string DBGVariableList::toString() const {
    std::string text = "Name Dtype SType Value Mod Handle;";
    for (const VariablePtr& variable : getVariables()) text += variable->toString();
    return text + "Sum:" + numberToText(static_cast<double>(oCollection->len()));
}

std::size_t DBGVariableList::findItem(const Value& name) const {
    if (!name.isString()) return 0;
    // The collection's names cache answers at once; it is kept current by every change of
    // the list and by renames through the variables' own methods.
    const std::size_t found = oCollection->findByName(name);
    if (found == 0 || getVariable(found)) return found;
    // The first item of that name is no variable (a list can be given other items): the
    // variables are searched one by one.
    for (std::size_t position = 1; position <= oCollection->len(); ++position) {
        const VariablePtr variable = getVariable(position);
        if (variable && variable->getName() == name) return position;
    }
    return 0;
}

std::string DBGVariableList::className() const { return "DBGVariableList"; }

std::shared_ptr<Object> DBGVariableList::deepCopy() const { return deepCopyOf(*this); }

void DBGVariableList::copyStateInto(DBGList& target) const {
    DBGList::copyStateInto(target);
    auto& list = static_cast<DBGVariableList&>(target);
    list.cName = orl::deepCopy(cName);
    list.nSType = orl::deepCopy(nSType);
    list.aCurrContext = orl::deepCopy(aCurrContext);
}

int DBGVariableList::refreshCollVars(const Value& snapshot, Value& changes) {
    int changed = 0;
    std::size_t position = 0;
    while (oCollection->iterate(position)) {
        if (position > snapshot.len()) break;
        VariablePtr variable = getVariable(position);
        const Value record = snapshot.at(position);
        // A slot that holds no variable, or a record the kernel garbled, stays as it is.
        if (!variable || !record.isArray()) continue;

        const long long flags = record.at(SD_CHANGED).asInteger();
        bool reported = false;
        if ((flags & (CHG_VALUE | CHG_TYPE)) == (CHG_VALUE | CHG_TYPE)) {
            variable = replaceForTypeChange(position, variable, record);
            reported = true;
        } else {
            reported = variable->refresh(record);
        }
        if (!reported) continue;
        changed = 1;
        // A variable that is now out of scope is reported as such. Only the record appended
        // here is marked: a record for this position that the caller already held stays as
        // it was.
        const bool outOfScope = variable && !variable->getValid();
        changes.append(changeRecord(position, outOfScope ? CHANGE_INVALID : CHANGE_VALUE));
    }
    return changed;
}

Value DBGVariableList::refreshVarList(Value& snapshot, const Value& refreshType) {
    return debugKernel()->_DBGREFRESHVARLIST(apphandle, snapshot, refreshType);
}

Value DBGVariableList::copyVarList() const {
    Value snapshot = Value::newArray(oCollection->len());
    for (std::size_t position = 1; position <= oCollection->len(); ++position)
        if (const VariablePtr variable = getVariable(position))
            snapshot.set(position, orl::deepCopy(variable->getSysData()));
    return snapshot;
}

std::shared_ptr<DBGVariableList> DBGVariableList::newListOfSameClass() const {
    return DBGVARIABLELIST().New(getOwner());
}

VariablePtr DBGVariableList::detachedCopy(const VariablePtr& variable) const {
    return DBGVariable::createVar(variable->getDataType(), getOwner(),
                                  orl::deepCopy(variable->getSysData()));
}

VariablePtr DBGVariableList::replaceForTypeChange(std::size_t position, const VariablePtr& current,
                                                  const Value& record) {
    VariablePtr replacement = DBGVariable::createVar(record.at(SD_TYPE), getOwner(), record);
    if (!replacement) return current;
    oCollection->set(position, replacement);
    return replacement;
}

void DBGVariableList::recordContext() {
    Value first;
    Value second;
    Value third;
    debugKernel()->_DBGGETCONTEXT(apphandle, first, second, third);
    aCurrContext = Value::array({first, second, third});
}

std::size_t DBGVariableList::appendRecords(const Value& records) {
    std::size_t appended = 0;
    for (std::size_t index = 1; index <= records.len(); ++index) {
        const Value record = records.at(index);
        if (!record.isArray()) continue;
        if (VariablePtr variable = DBGVariable::createVar(record.at(SD_TYPE), getOwner(), record)) {
            DBGList::add(std::move(variable));
            ++appended;
        }
    }
    return appended;
}

Value CLONE(const Value& value) { return deepCopy(value); }

}  // namespace orl
