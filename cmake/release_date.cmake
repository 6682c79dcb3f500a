# The release's version and date, from NEWS (packaging/news.cmake): every
# time stamp in the packages, the changelogs and the manual page's date.
include(${PROJECT_SOURCE_DIR}/packaging/news.cmake)
preprocessore_read_news(${PROJECT_SOURCE_DIR}/NEWS)
list(GET news_versions 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "NEWS begins with version ${newest}; the project is ${PROJECT_VERSION}")
endif()
set(PREPROCESSORE_RELEASE_EPOCH ${news_epoch_${newest}})
set(PREPROCESSORE_RELEASE_DAY ${news_day_${newest}})
