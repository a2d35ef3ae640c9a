// AppendLine.
#include "view/AppendLine.h"

#include "view/TIRCMemo.h"

namespace morva {

void AppendLine(TIRCMemo* view, std::string_view line)
{
    if (view != nullptr)
        view->appendCodedLine(line);
}

void AppendLine(TIRCMemo* view, std::string_view line, const LineMarks& marks)
{
    if (view != nullptr)
        view->appendCodedLine(line, marks);
}

} // namespace morva
