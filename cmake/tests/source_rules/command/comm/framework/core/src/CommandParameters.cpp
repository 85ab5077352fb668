// The home of the rule.
bool Write(CCommandRoot& command, std::uint32_t index, const void* value, std::uint32_t width) {
  return command.SetParameterData(index, value, width);
}
