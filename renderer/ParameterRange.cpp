/*
 * Writes a range as text, both ends going through formatNumber.
 */
#include "ParameterRange.h"

#include "NumberText.h"

namespace vell::render
{

std::string ParameterRange::describe() const
{
    return formatNumber (minimum) + ".." + formatNumber (maximum);
}

} // namespace vell::render
