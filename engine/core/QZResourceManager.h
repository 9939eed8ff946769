#pragma once
// Names the handle manager a kind of object lives in; it holds nothing.

#include "engine/core/QZHandleManager.h"

namespace QZLib {

template <class T, class HandleType>
class resource_manager {
public:
    using handle_type = HandleType;
    using manager_type = CQZHandleManager<T, HandleType>;
};

} // namespace QZLib
