# The contact link keyindex writes into every key index header (offset 32,
# 32-byte field with its NUL): "sms://+" followed by digits, at most 31 bytes.
set(KEYINDEX_CONTACT_LINK "sms://+48000000000" CACHE STRING
    "Contact link written into every .xv2 header (sms://+<digits>, at most 31 bytes)")

string(LENGTH "${KEYINDEX_CONTACT_LINK}" _xv_link_length)
if(_xv_link_length GREATER 31)
  message(FATAL_ERROR
    "KEYINDEX_CONTACT_LINK \"${KEYINDEX_CONTACT_LINK}\" is ${_xv_link_length} bytes long; "
    "the header field holds at most 31 bytes plus its NUL.")
endif()
if(NOT KEYINDEX_CONTACT_LINK MATCHES "^sms://\\+[0-9]+$")
  message(FATAL_ERROR
    "KEYINDEX_CONTACT_LINK \"${KEYINDEX_CONTACT_LINK}\" is not of the form "
    "\"sms://+\" followed by digits, e.g. sms://+48601234567.")
endif()
