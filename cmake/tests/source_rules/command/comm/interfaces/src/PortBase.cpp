bool CPortBase::SetParameterData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, CErrorInfo* error) {
  return m_pGateway != nullptr && m_pGateway->SetParameterData(name, bytes, length, error);
}
